// What the OPL2 (YM3812) is, once for the whole project: its rate, its
// channels and operators, the rows of its registers and the bits of the
// voice registers. Plain constants; no chip, no sound.
#pragma once

#include <cstdint>

// The chip's sample rate: its 3.579545 MHz clock divided by 72.
constexpr int kOplNativeRateHz = 49716;

constexpr int kOplChannels = 9;
// The modulator operator of each channel; the carrier is 3 above it.
constexpr uint8_t kOplModulatorOffset[kOplChannels] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};
constexpr uint8_t kOplCarrierDistance = 3;

// The rows of registers: one register a channel (0xA0 + c) or an operator
// (0x20 + offset), and the few the chip has once.
enum OplRegisterRow : uint8_t {
    kOplTest = 0x01,                // bit 5: wave-select enable on an OPL2
    kOplCharacter = 0x20,           // tremolo, vibrato, EG type, KSR, multiplier
    kOplLevel = 0x40,               // key-scale level, attenuation
    kOplAttackDecay = 0x60,         //
    kOplSustainRelease = 0x80,      //
    kOplFrequencyLow = 0xA0,        // F-number bits 7-0
    kOplKeyBlock = 0xB0,            // key on, block, F-number bits 9-8
    kOplRhythm = 0xBD,              // deep tremolo, deep vibrato, rhythm mode
    kOplFeedbackConnection = 0xC0,  //
    kOplWaveSelect = 0xE0,          //
};

constexpr uint8_t kOplWaveSelectEnable = 0x20;  // in kOplTest
constexpr uint8_t kOplKeyOn = 0x20;             // in kOplKeyBlock

// The register of a channel's row, and of an operator's row for a channel's
// modulator or carrier.
constexpr uint8_t oplChannelRegister(uint8_t row, int channel) { return static_cast<uint8_t>(row + channel); }
constexpr uint8_t oplOperatorRegister(uint8_t row, int channel, bool carrier) {
    return static_cast<uint8_t>(row + kOplModulatorOffset[channel] + (carrier ? kOplCarrierDistance : 0));
}

// The bits of the voice registers.
struct OplCharacterBits {  // 0x20
    static constexpr uint8_t tremolo = 0x80, vibrato = 0x40, sustained = 0x20, keyScaleRate = 0x10, multiplier = 0x0F;
};
struct OplLevelBits {  // 0x40
    static constexpr uint8_t keyScaleLevel = 0xC0, attenuation = 0x3F;
};
struct OplKeyBlockBits {  // 0xB0
    static constexpr uint8_t keyOn = 0x20, block = 0x1C, frequencyHigh = 0x03;
};
struct OplFeedbackBits {  // 0xC0
    static constexpr uint8_t feedback = 0x0E, additive = 0x01;
};
