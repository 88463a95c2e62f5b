// An OPL instrument as the bank formats of games and editors hold it, and a
// file of them. Plain values: every reader turns bytes into these and every
// writer turns these into bytes, without the host or the editor's globals.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The five register bytes of one operator, as the chip takes them.
struct OperatorRegisters {
    uint8_t character = 0;       // 0x20: tremolo, vibrato, EG type, KSR, multiplier
    uint8_t level = 0;           // 0x40: key-scale level, attenuation
    uint8_t attackDecay = 0;     // 0x60
    uint8_t sustainRelease = 0;  // 0x80
    uint8_t wave = 0;            // 0xE0
    bool operator==(const OperatorRegisters&) const = default;
};

// Two operators on one channel: a modulator, a carrier and the channel's
// 0xC0 byte (feedback and connection).
struct InstrumentVoice {
    OperatorRegisters modulator, carrier;
    uint8_t feedbackConnection = 0;
    // Semitones added to the MIDI key before it is played, in the sense of
    // the OPL3 Bank Editor and libADLMIDI (a key plays at its equal-tempered
    // pitch plus this). Readers of formats that count otherwise convert.
    int noteOffset = 0;
    bool operator==(const InstrumentVoice&) const = default;
};

// The rhythm-mode drums of the chip, which play on operators of their own
// rather than as a two-operator voice.
enum class RhythmDrum { none, bassDrum, snare, tomTom, cymbal, hiHat };

struct Instrument {
    std::string name;
    // voice[1] is used by a four-operator instrument (operators 3 and 4) and
    // by a double voice (a second two-operator voice played with the first).
    InstrumentVoice voice[2];
    bool fourOperators = false;
    bool doubleVoice = false;
    // From the percussion part of a bank: it is played by a key of the
    // percussion channel (percussionKey, -1 when the format does not say).
    bool percussion = false;
    int percussionKey = -1;
    // The MIDI key it always plays at, whatever key started it; -1 when it
    // follows the key.
    int fixedNote = -1;
    RhythmDrum rhythmDrum = RhythmDrum::none;
    // An entry the file marks as holding no instrument.
    bool blank = false;
    bool operator==(const Instrument&) const = default;
};

// The instruments of one file.
struct InstrumentFile {
    std::string format;  // "DMX OP2 bank", "IBK bank", ...
    std::vector<Instrument> instruments;
    // What the file says for all its instruments: the chip's deep tremolo
    // and deep vibrato (register 0xBD), where the format holds them.
    bool saysDepth = false;
    bool deepTremolo = false, deepVibrato = false;
    // What the reader noticed and read anyway (a variant of the format).
    std::vector<std::string> notes;
};

// An entry without a name whose registers are all zero: an empty slot of a
// bank of fixed size (it could not sound: its attack rates are 0).
bool isEmptySlot(const Instrument& instrument);
