#include "opl/opl_emulator.h"

#include <adplug/emuopl.h>
#include <adplug/nemuopl.h>
#include <adplug/wemuopl.h>

#include <algorithm>
#include <vector>

#include "opl/plain_opl2.h"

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

// The MAME YM3812 and the Woody emulator, both set up for 16-bit mono.
template <class Chip>
class MonoOpl : public OplEmulator {
public:
    MonoOpl(int rate, const char* n) : chip(rate, true, false), label(n) { chip.init(); }
    void reset() override { chip.init(); }
    void write(int reg, int value) override { chip.write(reg, value); }
    void generate(int16_t* mono, int frames) override { chip.update(mono, frames); }
    const char* name() const override { return label; }

private:
    Chip chip;
    const char* label;
};

}  // namespace

std::string oplEmulatorOf(const std::string& name) {
    const std::string suffix = kPlainOpl2Suffix;
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        return name.substr(0, name.size() - suffix.size());
    return name;
}

std::unique_ptr<OplEmulator> createOplEmulator(const std::string& name, int rateHz) {
    std::string emulator = oplEmulatorOf(name);
    if (emulator != name) {
        std::unique_ptr<OplEmulator> chip = createOplEmulator(emulator, rateHz);
        return chip ? std::make_unique<PlainOpl2>(std::move(chip)) : nullptr;
    }
    if (name == "nuked") return std::make_unique<NukedOpl>(rateHz);
    if (name == "mame") return std::make_unique<MonoOpl<CEmuopl>>(rateHz, "mame");
    if (name == "woody") return std::make_unique<MonoOpl<CWemuopl>>(rateHz, "woody");
    return nullptr;
}

const std::vector<std::string>& oplEmulatorNames() {
    static const std::vector<std::string> names = {"nuked", "mame", "woody"};
    return names;
}

bool isOplEmulatorName(const std::string& name) {
    const std::vector<std::string>& names = oplEmulatorNames();
    return std::find(names.begin(), names.end(), oplEmulatorOf(name)) != names.end();
}
