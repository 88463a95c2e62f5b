// Shared pieces of sfxtool's commands.
#pragma once

#include <string>

#include "sound/effect_table.h"

// Loads a bank from a host path into EffectTable; on failure prints one line
// on stderr naming the file and the reason and returns false.
bool loadBankFromPath(const std::string& path);

// The (address, value) register writes that playing effect n makes.
struct RegisterWrite {
    int address, value;
};
#include <vector>
std::vector<RegisterWrite> registerWritesOf(int effect);

// Writes data to path atomically (temporary file, then rename); false with a
// message on stderr when it failed.
bool writeFileAtomically(const std::string& path, const std::string& data);

int parseEffectNumber(const std::string& text);  // -1 when not 0..25
