// Nuked OPL3 in OPL2 mode, the default emulator, on its own: a program
// that plays no other links only it (the web page's tools).
#pragma once

#include <memory>

#include "opl/opl_emulator.h"

std::unique_ptr<OplEmulator> createNukedOpl(int rateHz);
