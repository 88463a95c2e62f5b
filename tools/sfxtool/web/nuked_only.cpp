// The list of emulators of the web page's tools (opl_emulator.h), which
// render with the default alone (as sfxtool does without --emulator):
// Nuked OPL3 is the one emulator there, and the module holds neither MAME's
// nor Woody's code.
#include "opl/nuked_opl.h"
#include "opl/opl_emulator.h"

std::unique_ptr<OplEmulator> createEmulatorChip(const std::string& name, int rateHz) {
    return name == "nuked" ? createNukedOpl(rateHz) : nullptr;
}

const std::vector<std::string>& oplEmulatorNames() {
    static const std::vector<std::string> names = {"nuked"};
    return names;
}
