// opl_emulator.h for the web page's tools, which render with the default
// emulator alone (as sfxtool does without --emulator): Nuked OPL3 is the
// one emulator there, and the module holds neither MAME's nor Woody's code.
#include "opl/nuked_opl.h"
#include "opl/opl_emulator.h"

std::unique_ptr<OplEmulator> createOplEmulator(const std::string& name, int rateHz) {
    return isOplEmulatorName(name) ? createNukedOpl(rateHz) : nullptr;
}

const std::vector<std::string>& oplEmulatorNames() {
    static const std::vector<std::string> names = {"nuked"};
    return names;
}

bool isOplEmulatorName(const std::string& name) { return name == "nuked"; }
