#include "machine/sb_mixer.h"

#include <cmath>
#include <cstring>

#include "machine/platform.h"

namespace {
constexpr int kMaxLevel = 31;
constexpr int kResetLevel = 24;  // -14 dB, the card's volume after a reset

// A 4-bit Sound Blaster Pro volume in the 5-bit scale of the SB16.
uint8_t levelFromProNibble(int nibble) { return static_cast<uint8_t>((nibble << 1) | 1); }
}  // namespace

MixerModel::MixerModel() { reset(); }

void MixerModel::reset() {
    std::memset(registers, 0, sizeof registers);
    master[0] = master[1] = fm[0] = fm[1] = kResetLevel;
}

void MixerModel::write(uint8_t value) {
    registers[selected] = value;
    switch (selected) {
    case 0x00: reset(); break;
    case 0x22:
        master[0] = levelFromProNibble(value >> 4);
        master[1] = levelFromProNibble(value & 15);
        break;
    case 0x26:
        fm[0] = levelFromProNibble(value >> 4);
        fm[1] = levelFromProNibble(value & 15);
        break;
    case 0x30: master[0] = value >> 3; break;
    case 0x31: master[1] = value >> 3; break;
    case 0x34: fm[0] = value >> 3; break;
    case 0x35: fm[1] = value >> 3; break;
    default: break;
    }
}

uint8_t MixerModel::read() const {
    switch (selected) {
    case 0x22: return static_cast<uint8_t>((master[0] >> 1) << 4 | master[1] >> 1);
    case 0x26: return static_cast<uint8_t>((fm[0] >> 1) << 4 | fm[1] >> 1);
    case 0x30: return static_cast<uint8_t>(master[0] << 3);
    case 0x31: return static_cast<uint8_t>(master[1] << 3);
    case 0x34: return static_cast<uint8_t>(fm[0] << 3);
    case 0x35: return static_cast<uint8_t>(fm[1] << 3);
    default: return registers[selected];
    }
}

float MixerModel::fmGain(int side) const {
    int attenuationDb = 2 * ((kMaxLevel - fm[side]) + (kMaxLevel - master[side]));
    return std::pow(10.0f, -static_cast<float>(attenuationDb) / 20.0f);
}

uint8_t MixerDevice::readPort(uint16_t port) { return port == kMixerDataPort ? mixer.read() : 0xFF; }

void MixerDevice::writePort(uint16_t port, uint8_t value) {
    if (port == kMixerIndexPort) {
        mixer.selectRegister(value);
        return;
    }
    mixer.write(value);
    if (onChange) onChange();
}
