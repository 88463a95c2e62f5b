// sfxtool header: the register writes of a bank's 26 effects as a C header
// that a game includes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "bank/bank.h"
#include "opl/opl_write.h"

struct HeaderEffect {
    int channel;
    std::vector<OplWrite> writes;  // 15, or none for a channel outside 0 to 8
    unsigned lengthMs;             // kLengthForever (opl/voice.h): it never ends by itself
};
// The 26 effects of a bank as a header (and sfxtool asm) holds them.
struct Bank;
std::vector<HeaderEffect> headerEffects(const Bank& bank);
// What the commands header and asm share (header_command.cpp): the bank at
// bankPath read, and the text of its effects under the identifier (name,
// or the bank's) written to out; the exit status, 2 for a name that cannot
// name the tables.
using TablesText = std::function<std::string(const std::string& ident, const std::string& bankName,
                                             const std::vector<HeaderEffect>& effects)>;
int writeTables(const std::string& command, const std::string& named, const std::string& bankPath,
                const std::string& out, const std::string& name, const TablesText& text);
// The header for a bank of effects under the C identifier ident: its init
// write (0x01 = 0x20, wave-select enable) and the effects' writes; with
// asPlayed no init write, only the editor's writes.
std::string cHeader(const std::string& ident, const std::string& bankName, const std::vector<HeaderEffect>& effects,
                    bool asPlayed);

// Why text cannot name the table of a header that C89 to C23 and C++98 to
// C++23 all compile, whatever else the program holds (not an identifier, a
// keyword, main, a reserved name); empty when it can.
std::string whyNotTableName(const std::string& text);
// The table's name for a bank file's name: "Game.sfx" gives game,
// "my bank.SFX" my_bank; one that cannot name a table gets sfx_ in front
// ("1.SFX" sfx_1, "CLASS.SFX" sfx_class).
std::string tableNameForBank(const std::string& bankFileName);

// What sfxtool header writes of a bank, and the web page offers: every
// effect's writes, the table named ident, or after the bank's file name
// (tableNameForBank) when ident is empty.
std::string bankHeader(const Bank& bank, const std::string& bankName, const std::string& ident, bool asPlayed);
