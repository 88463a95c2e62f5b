// An emulated OPL2 from the AdPlug library, behind a plain interface: the
// caller owns the chip state, writes registers and pulls mono samples.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

constexpr int kOplNativeRateHz = 49716;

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

// The emulators by name, the default first: Nuked OPL3, the MAME YM3812
// and the DOSBox/Woody emulator.
inline constexpr const char* kOplEmulatorNames[] = {"nuked", "mame", "woody"};

// One of kOplEmulatorNames; nullptr for any other name.
std::unique_ptr<OplEmulator> createOplEmulator(const std::string& name, int rateHz);
