#include "opl/plain_opl2.h"

PlainOpl2::PlainOpl2(std::unique_ptr<OplEmulator> inner)
    : chip(std::move(inner)), label(std::string(chip->name()) + kPlainOpl2Suffix) {}

void PlainOpl2::reset() {
    waveSelect = false;
    for (uint8_t& w : wave) w = 0;
    chip->reset();
}

void PlainOpl2::write(int reg, int value) {
    reg &= 0xFF;
    if (reg == 0x01) waveSelect = (value & 0x20) != 0;
    if (reg >= 0xE0 && reg <= 0xF5) {
        // A write that the chip loses goes on as the wave form the operator
        // keeps: the emulator behind sees as many writes, at the same
        // times (Nuked's write buffer spaces them), as without the rule.
        // The YM3812 holds two bits of a wave select.
        uint8_t& kept = wave[reg - 0xE0];
        if (waveSelect) kept = static_cast<uint8_t>(value & 0x03);
        value = kept;
    }
    chip->write(reg, value);
}
