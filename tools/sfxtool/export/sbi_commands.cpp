// sfxtool sbi export and sbi import: the commands.
#include "tools/sfxtool/export/sbi.h"

#include "host/host_file.h"
#include "tools/sfxtool/cli/arguments.h"
#include "tools/sfxtool/cli/bank_files.h"
#include "tools/sfxtool/cli/commands.h"
#include "tools/sfxtool/design/design_bank.h"
#include "tools/sfxtool/cli/output.h"

namespace {

struct SbiExportOptions {
    std::string bank, effect, out, name;
};
struct SbiImportOptions {
    std::string in, bank, effect;
};

int runSbiExport(const SbiExportOptions& o) {
    int n = effectArgument("sbi export", o.effect);
    if (n < 0) return 2;
    if (o.name.size() >= kSbiNameSize) {
        say("sbi export", "the name holds at most " + std::to_string(kSbiNameSize - 1) + " characters");
        return 2;
    }
    for (unsigned char c : o.name)
        if (c < 0x20 || c > 0x7E) {
            say("sbi export", "the name must be printable ASCII");
            return 2;
        }
    Bank bank;
    if (!readBankAt(o.bank, &bank)) return 1;
    std::string name = o.name;
    if (name.empty()) name = sbiDefaultName(hostBaseName(o.bank), n);
    return writeFileAtomically(o.out, sbiOfEffect(bank[n], name)) ? 0 : 1;
}

int runSbiImport(const SbiImportOptions& o) {
    const std::string command = "sbi import";
    int n = effectArgument(command, o.effect);
    if (n < 0) return 2;
    // An instrument is 52 bytes; more than a few kilobytes is not one.
    std::string bytes, name, reason, note;
    if (!readHostFile(o.in, 4096, &bytes, &reason)) {
        say(command, "cannot read " + o.in + ": " + reason);
        return 1;
    }
    SbiRegisters r;
    if (!parseSbi(bytes, &name, &r, &reason, &note)) {
        say(command, "cannot import " + o.in + ": " + reason);
        return 1;
    }
    if (!note.empty()) say(command, "note: " + o.in + ": " + note);
    OpenedBank bank;
    if (!readBankAt(o.bank, &bank.bank, &bank.file)) return 1;

    // What an effect cannot hold is left out, and the user is told.
    EffectRecord record = bank.bank[n];
    std::vector<std::string> dropped = putSbiRegisters(r, &record);
    if (!dropped.empty()) {
        std::string list;
        for (size_t i = 0; i < dropped.size(); ++i) list += (i ? ", " : "") + dropped[i];
        say(command, "note: " + o.in + " sets what an effect cannot hold, left out: " + list);
    }
    return storeEffect(command, bank, n, record) ? 0 : 1;
}

}  // namespace

void addSbiCommands(CLI::App& app) {
    CLI::App* s = app.add_subcommand("sbi", "Exchange an effect's instrument with SBI instrument files");
    s->require_subcommand(1);
    static SbiExportOptions sbiOut;
    CLI::App* se = s->add_subcommand("export", "Write the instrument of an effect as an SBI file");
    se->add_option("BANK", sbiOut.bank, "The bank file (.SFX)")->required();
    se->add_option("N", sbiOut.effect, "Effect number 0 to 25")->required();
    se->add_option("OUT", sbiOut.out, "The .sbi file")->required();
    se->add_option("--name", sbiOut.name, "The instrument name, at most 31 characters (default: 'BANK effect N')");
    se->footer(
        "The file holds the operator registers and feedback/connection as the chip receives\n"
        "them; the F-number, octave and channel are not part of an instrument.");
    registerCommand(se, [] { return runSbiExport(sbiOut); });
    static SbiImportOptions sbiIn;
    CLI::App* si = s->add_subcommand("import", "Put an SBI instrument into an effect of a bank");
    si->add_option("IN", sbiIn.in, "The .sbi file")->required();
    si->add_option("BANK", sbiIn.bank, "The bank file (.SFX), rewritten in place")->required();
    si->add_option("N", sbiIn.effect, "Effect number 0 to 25")->required();
    si->footer(
        "Replaces the operator fields, feedback and connection of effect N; its F-number,\n"
        "octave and channel stay. The EG-type (sustain) and KSR bits of 0x20 and the OPL3\n"
        "bits of 0xC0 are left out: a play always writes them as 0, and a bank file cannot\n"
        "hold them. The key-scale level bits of 0x40 and wave forms above 3 are left out\n"
        "too, since the editor's controls do not reach them (a bank file could hold them).\n"
        "A note names what was set and left out. The envelope then always goes on into the\n"
        "release, as every effect's does. An SBI whose signature is \"SBI\" 0x1D is read too.");
    registerCommand(si, [] { return runSbiImport(sbiIn); });
}
