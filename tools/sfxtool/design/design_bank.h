// The bank side of the sound-design commands: a bank that may not exist
// yet, one effect put into it, and the report of an effect.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bank/bank.h"
#include "tools/sfxtool/cli/bank_files.h"
#include "tools/sfxtool/render/render.h"

// The bank a command puts an effect into: read from its file, or with the
// start values when there is no such file yet.
struct OpenedBank {
    Bank bank;
    BankFile file;
    bool created = false;  // no file yet: the store makes it
};

// Reads the bank at path, or starts one when there is no such file yet.
// False after a message on stderr when the file exists but cannot be read.
bool openOrStartBank(const std::string& path, OpenedBank* opened);

// Puts the record into slot n of the bank and writes the whole bank
// (atomically: the old file is replaced only once the new one is whole), or
// makes the bank when it was started.
// The other 25 records must come back from the file as they are: one that
// holds values its line cannot carry (a hand-edited wave form of 16 or
// more shifts the tokens after it) is reported and nothing is written.
bool storeEffect(const std::string& command, OpenedBank& opened, int n, const EffectRecord& r);
// The same for records[i] into slot first + i, in one write.
bool storeEffects(const std::string& command, OpenedBank& opened, int first, const std::vector<EffectRecord>& records);

// The 23 fields, one "  name value" line each; with `before`, a field that
// differs from it is marked: "  name value  (was old)".
void printFields(const EffectRecord& r, const EffectRecord* before = nullptr);
// The five features of the record's render by the emulator, as one line
// "  sounds: length ... (nuked)"; "  sounds: nothing (nuked)" when silent.
void printFeatures(const EffectRecord& r, const std::string& emulator = kDefaultEmulator);

// A seed from the system, for a command given none (it prints the one it
// took, so that the result can be made again).
uint64_t freshSeed();
