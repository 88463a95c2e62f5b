// A plain OPL2, the YM3812 of an AdLib or an early Sound Blaster, over any
// emulator: the writes pass on as they come, except that the chip takes a
// wave select (0xE0 to 0xF5) only while bit 5 of register 0x01 is set.
//
// The YM3812 latches a write to a wave-select register only when that bit
// is set at the moment of the write; otherwise the write is lost and the
// operator keeps the wave form it had (a sine after a reset). Setting or
// clearing the bit later changes no wave form already taken. That is what
// the chip's logic does (Nuked's YM3812-LLE, from the die: the 0xE0 latch is
// enabled by test-register bit 5, the wave output reads only the latch) and
// what MAME's fmopl, checked against a real YM3812, does ("ignore all
// writes to waveform_select register when waveform_select_enable == 0 and
// do not change the waveform previously selected"). DOSBox's own emulator
// (dbopl) differs in a corner: a write made while the bit is clear selects
// the sine, and writing the same value again once it is set changes
// nothing. An OPL3 (Nuked OPL3 and the Woody emulator of AdPlug) has no
// such bit and plays every wave form.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "opl/opl_emulator.h"

class PlainOpl2 : public OplEmulator {
public:
    explicit PlainOpl2(std::unique_ptr<OplEmulator> chip);
    void reset() override;
    void write(int reg, int value) override;
    void generate(int16_t* mono, int frames) override { chip->generate(mono, frames); }
    const char* name() const override { return label.c_str(); }

private:
    std::unique_ptr<OplEmulator> chip;
    std::string label;
    bool waveSelect = false;  // bit 5 of 0x01
    uint8_t wave[0x16] = {};  // the wave form each of 0xE0 to 0xF5 holds
};

// The name a plain OPL2 over an emulator goes by: "nuked-opl2".
constexpr const char* kPlainOpl2Suffix = "-opl2";
