// AdPlug's three emulators, the list every program but the web page's
// tools links (opl_emulator.h).
#include <adplug/emuopl.h>
#include <adplug/wemuopl.h>

#include "opl/nuked_opl.h"
#include "opl/opl_emulator.h"

namespace {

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

std::unique_ptr<OplEmulator> createEmulatorChip(const std::string& name, int rateHz) {
    if (name == "nuked") return createNukedOpl(rateHz);
    if (name == "mame") return std::make_unique<MonoOpl<CEmuopl>>(rateHz, "mame");
    if (name == "woody") return std::make_unique<MonoOpl<CWemuopl>>(rateHz, "woody");
    return nullptr;
}

const std::vector<std::string>& oplEmulatorNames() {
    static const std::vector<std::string> names = {"nuked", "mame", "woody"};
    return names;
}
