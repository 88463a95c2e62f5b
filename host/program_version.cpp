#include "host/program_version.h"

#include "opl/opl_emulator.h"
#include "sfxed_version.h"

std::string versionText(const std::string& program) {
    std::string text = program + " " + SFXED_VERSION;
    if (*SFXED_GIT_DESCRIPTION != '\0') text += std::string(" (git ") + SFXED_GIT_DESCRIPTION + ")";
    text += "\nOPL2 emulators: " + std::string(kOplEmulatorNames[0]) + " (default)";
    for (const char* name : kOplEmulatorNames)
        if (name != kOplEmulatorNames[0]) text += std::string(", ") + name;
    text += std::string("\nBuilt with AdPlug ") + SFXED_ADPLUG_VERSION + "\n";
    return text;
}
