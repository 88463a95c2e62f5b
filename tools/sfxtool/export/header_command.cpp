// sfxtool header: the command.
#include "tools/sfxtool/export/header.h"

#include "tools/sfxtool/cli/arguments.h"
#include "tools/sfxtool/cli/bank_files.h"
#include "tools/sfxtool/cli/commands.h"
#include "tools/sfxtool/cli/output.h"

int writeTables(const std::string& command, const std::string& named, const std::string& bankPath,
                const std::string& out, const std::string& name, const TablesText& text) {
    std::string why = name.empty() ? "" : whyNotTableName(name);
    if (!why.empty()) {
        say(command, "'" + name + "' cannot name the " + named + ": " + why);
        return 2;
    }
    Bank bank;
    if (!readBankAt(bankPath, &bank)) return 1;
    std::string ident = name.empty() ? tableNameForBank(hostBaseName(bankPath)) : name;
    return writeFileAtomically(out, text(ident, hostBaseName(bankPath), headerEffects(bank))) ? 0 : 1;
}

namespace {

struct HeaderOptions {
    std::string bank, out, name;
    bool asPlayed = false;
};

int runHeader(const HeaderOptions& o) {
    return writeTables("header", "table", o.bank, o.out, o.name,
                       [&](const std::string& ident, const std::string& bankName, const std::vector<HeaderEffect>& e) {
                           return cHeader(ident, bankName, e, o.asPlayed);
                       });
}

}  // namespace

void addHeaderCommand(CLI::App& app) {
    static HeaderOptions header;
    CLI::App* h = app.add_subcommand("header", "Write the register writes of all 26 effects as a C header");
    h->add_option("BANK", header.bank, "The bank file (.SFX)")->required();
    h->add_option("OUT", header.out, "The .h file")->required();
    h->add_option("--name", header.name,
                  "The C identifier of the table (default: the bank's name, game for GAME.SFX; sfx_class for "
                  "CLASS.SFX)");
    h->add_flag("--as-played", header.asPlayed,
                "Only the editor's writes: no init write 0x01 = 0x20 (an OPL2 then plays every wave form as a sine)");
    h->footer(
        "The header holds NAME_init, the write 0x01 = 0x20 (wave-select enable) to make once\n"
        "before any effect, and for each effect its channel and its fifteen writes. Its\n"
        "comment says what 0x01 and the 0xBD write of every effect do to a game's music.");
    registerCommand(h, [] { return runHeader(header); });
}
