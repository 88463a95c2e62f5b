#include "opl/nuked_opl.h"

#include <adplug/nemuopl.h>

#include <vector>

namespace {

// Nuked OPL3 renders stereo frames; the OPL2 is mono, so one side is kept.
class NukedOpl : public OplEmulator {
public:
    explicit NukedOpl(int rate) : chip(rate) { chip.init(); }
    void reset() override { chip.init(); }
    // Register 0x01 is an OPL3's test register, which Nuked OPL3 ignores;
    // each write it takes delays the ones after it by its write buffer, so
    // 0x01 is not passed on and a play sounds the same with it or without.
    void write(int reg, int value) override {
        if (reg != 0x01) chip.write(reg, value);
    }
    void generate(int16_t* mono, int frames) override {
        stereo.resize(static_cast<size_t>(frames) * 2);
        chip.update(stereo.data(), frames);
        for (int i = 0; i < frames; ++i) mono[i] = stereo[2 * static_cast<size_t>(i)];
    }
    const char* name() const override { return "nuked"; }

private:
    CNemuopl chip;
    std::vector<short> stereo;
};

}  // namespace

std::unique_ptr<OplEmulator> createNukedOpl(int rateHz) { return std::make_unique<NukedOpl>(rateHz); }
