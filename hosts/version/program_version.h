// What --version of the programs prints: the version of the build, the OPL2
// emulators it offers and the AdPlug version it was built with.
#pragma once

#include <string>

// "PROGRAM 0.1 (git v0.1-4-g1a2b3c4)" (without the git part when the build
// was not made from a clone), then the emulators and AdPlug, one a line,
// each line ending in a line end.
std::string versionText(const std::string& program);
