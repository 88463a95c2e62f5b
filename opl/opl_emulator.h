// An emulated OPL2 from the AdPlug library, behind a plain interface: the
// caller owns the chip state, writes registers and pulls mono samples.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "opl/chip_facts.h"

class OplEmulator {
public:
    virtual ~OplEmulator() = default;
    // Puts the chip into its state after a reset.
    virtual void reset() = 0;
    virtual void write(int reg, int value) = 0;
    // Fills frames mono 16-bit samples.
    virtual void generate(int16_t* mono, int frames) = 0;
    virtual const char* name() const = 0;
};

// "nuked" (Nuked OPL3, the default), "mame" (the MAME YM3812) or "woody"
// (the DOSBox/Woody emulator); nullptr for any other name.
std::unique_ptr<OplEmulator> createOplEmulator(const std::string& name, int rateHz);
// The names createOplEmulator takes, the default first.
const std::vector<std::string>& oplEmulatorNames();
bool isOplEmulatorName(const std::string& name);
