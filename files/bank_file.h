// Bank files (.SFX): 26 lines ending in CR LF, line k the register string of
// effect k - 1.
#pragma once

#include <string>

#include "sound/effect_table.h"

constexpr int kBankLines = kEffectCount;

// Sets the fields of one record from one line of a bank file.
void decodeBankLine(const std::string& line, EffectRecord* record);

// Reads the whole file first and replaces all 26 records only when it holds
// at least 26 lines; otherwise EffectTable stays as it was, the result is
// false and *reason says why in a few words.
bool loadBank(const std::string& name, std::string* reason = nullptr);

// Writes all 26 records. The old file is replaced only once the new one is
// completely on the disk; false (and *reason) when that failed, and then the
// old file is untouched.
bool saveBank(const std::string& name, std::string* reason = nullptr);

// 1 when find-first with attribute mask 0 finds the name, else 0.
int fileExists(const std::string& name);
