// The emulators by name: the names with "-opl2" (opl/plain_opl2.h) over
// the list of emulators the program links (createEmulatorChip).
#include "opl/opl_emulator.h"

#include <algorithm>
#include <vector>

#include "opl/plain_opl2.h"

std::string oplEmulatorOf(const std::string& name) {
    const std::string suffix = kPlainOpl2Suffix;
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        return name.substr(0, name.size() - suffix.size());
    return name;
}

std::unique_ptr<OplEmulator> createOplEmulator(const std::string& name, int rateHz) {
    std::string emulator = oplEmulatorOf(name);
    if (emulator != name) {
        std::unique_ptr<OplEmulator> chip = createEmulatorChip(emulator, rateHz);
        return chip ? std::make_unique<PlainOpl2>(std::move(chip)) : nullptr;
    }
    return createEmulatorChip(name, rateHz);
}

bool isOplEmulatorName(const std::string& name) {
    const std::vector<std::string>& names = oplEmulatorNames();
    return std::find(names.begin(), names.end(), oplEmulatorOf(name)) != names.end();
}
