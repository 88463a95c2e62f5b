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

// Puts the record into slot n of the bank and writes the bank (atomically:
// the old file is replaced only once the new one is whole), or makes the
// bank when it was started. The other 25 lines are written as the file
// holds them (see linesWithOnlySlotChanged); a line that cannot be is
// reported and nothing is written.
bool storeEffect(const std::string& command, OpenedBank& opened, int n, const EffectRecord& r);
// The same for records[i] into slot first + i, in one write.
bool storeEffects(const std::string& command, OpenedBank& opened, int first, const std::vector<EffectRecord>& records);

// The rule of a command that changes slots of a bank: the lines to write
// when the slots first, first + 1, ... of the bank read as fileLines (its 26
// lines as the file holds them) and as table (the records read from them)
// become records. Every other line is the file's own, byte for byte (a
// hand-edited line, a lower-case digit, a comment after the tokens, a
// byte-order mark), so nothing but those slots changes; their lines are the
// register strings of the records. Returns -1 and *lines, or the number of
// the line that cannot be kept so: one of the file that does not read as
// the record the table holds for it (fileLines is not the bank the table
// was read from), or a slot's line when its record holds values its line
// cannot carry.
int linesWithOnlySlotsChanged(const std::vector<std::string>& fileLines, const EffectRecord* table, int first,
                              const std::vector<EffectRecord>& records, std::vector<std::string>* lines);
// The same for the one slot n.
int linesWithOnlySlotChanged(const std::vector<std::string>& fileLines, const EffectRecord* table, int n,
                             const EffectRecord& r, std::vector<std::string>* lines);

// The 23 fields, one "  name value" line each; with `before`, a field that
// differs from it is marked: "  name value  (was old)".
void printFields(const EffectRecord& r, const EffectRecord* before = nullptr);
// The five features of the record's render by the emulator, as one line
// "  sounds: length ... (nuked)"; "  sounds: nothing (nuked)" when silent.
void printFeatures(const EffectRecord& r, const std::string& emulator = kDefaultEmulator);

// A seed from the system, for a command given none (it prints the one it
// took, so that the result can be made again).
uint64_t freshSeed();
