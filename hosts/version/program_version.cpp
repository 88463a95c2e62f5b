#include "hosts/version/program_version.h"

#include "opl/opl_emulator.h"
#include "sfxed_version.h"

std::string versionText(const std::string& program) {
    std::string text = program + " " + SFXED_VERSION;
    if (*SFXED_GIT_DESCRIPTION != '\0') text += std::string(" (git ") + SFXED_GIT_DESCRIPTION + ")";
    const std::vector<std::string>& names = oplEmulatorNames();
    text += "\nOPL2 emulators: " + names[0] + " (default)";
    for (size_t i = 1; i < names.size(); ++i) text += ", " + names[i];
    text += std::string("\nBuilt with AdPlug ") + SFXED_ADPLUG_VERSION + "\n";
    return text;
}
