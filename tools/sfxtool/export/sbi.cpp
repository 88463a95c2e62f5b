// sfxtool sbi: an effect's instrument exchanged with SBI instrument files
// (the Sound Blaster Instrument format: "SBI" 0x1A, a 32-byte name, the
// eleven register bytes of a two-operator voice, padding to 52 bytes).
#include "instruments/effect_instrument.h"
#include "instruments/formats.h"
#include "tools/sfxtool/cli/arguments.h"
#include "tools/sfxtool/cli/bank_files.h"
#include "tools/sfxtool/cli/commands.h"
#include "tools/sfxtool/cli/output.h"
#include "tools/sfxtool/instruments/instrument_files.h"

namespace {

// The name field: NUL-terminated, so at most 31 characters.
constexpr size_t kSbiNameSize = 32;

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
    if (name.empty()) name = (hostBaseName(o.bank) + " effect " + std::to_string(n)).substr(0, kSbiNameSize - 1);
    return writeFileAtomically(o.out, sbiFile(instrumentOfEffect(bank[n], name))) ? 0 : 1;
}

// One case of sfxtool import: an SBI file alone, into a bank that is there,
// with nothing on stdout.
int runSbiImport(const SbiImportOptions& o) {
    ImportRequest request;
    request.command = "sbi import";
    request.in = o.in;
    request.bank = o.bank;
    request.effect = o.effect;
    request.only = readSbi;
    // An instrument is 52 bytes; more than a few kilobytes is not one.
    request.maxBytes = 4096;
    request.startBank = false;
    request.report = false;
    return importInstrument(request);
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
