// Bank files (.SFX): 26 lines ending in CR LF, line k the register string of
// effect k - 1.
#pragma once

#include <string>

#include "bank/bank.h"
#include "machine/platform.h"
#include "sound/effect_table.h"

// What a load learnt besides the records.
struct BankLoad {
    DosFileIdentity file;  // the file read
    // False when no line reads as a register string: whatever the file is,
    // it is no bank, and a Save would replace it with one.
    bool looksLikeBank = true;
};

// Reads the whole file first, by the bank rules of bank/bank.h, and
// replaces all 26 records only when it holds at least 26 lines; otherwise
// EffectTable stays as it was, the result is false and *reason says why in
// a few words.
bool loadBank(const std::string& name, std::string* reason = nullptr, BankLoad* loaded = nullptr);

// Writes all 26 records. The old file is replaced only once the new one is
// completely on the disk; false (and *reason) when that failed, and then the
// old file is untouched. *written (when given) is the file written.
bool saveBank(const std::string& name, std::string* reason = nullptr, DosFileIdentity* written = nullptr);

// Writes all 26 records into that very file, and nowhere else: false (and
// *reason) when it is gone or its name now means another file. *file becomes
// the file as written; *name, the name shown for it, becomes the DOS name
// it has now if that name no longer finds it.
bool saveBankInto(DosFileIdentity* file, std::string* name, std::string* reason = nullptr);

// The host file behind currentFileName: the one the bank was loaded from or
// last saved to, which Save writes again. Set wherever currentFileName is
// set from a load or a save.
extern DosFileIdentity currentBankFile;

// 1 when find-first with attribute mask 0 finds the name, else 0.
int fileExists(const std::string& name);
