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
// (the DOSBox/Woody emulator), each of them also with "-opl2" after it
// ("nuked-opl2"): the same emulator as a plain OPL2 (opl/plain_opl2.h);
// nullptr for any other name.
std::unique_ptr<OplEmulator> createOplEmulator(const std::string& name, int rateHz);
// The emulators, the default first.
const std::vector<std::string>& oplEmulatorNames();
// One of them by its name (without "-opl2"), nullptr for another name. The
// list is the program's: opl/emulator_list.cpp holds AdPlug's three; the
// web page's tools, which render with the default alone, link Nuked OPL3
// and no other (tools/sfxtool/web/nuked_only.cpp).
std::unique_ptr<OplEmulator> createEmulatorChip(const std::string& name, int rateHz);
// A name createOplEmulator takes: an emulator, with "-opl2" or without.
bool isOplEmulatorName(const std::string& name);
// The emulator a name stands for, without "-opl2": "nuked" for "nuked-opl2".
std::string oplEmulatorOf(const std::string& name);
