#include "tools/sfxtool/export/sbi.h"

#include "host/host_file.h"
#include "tools/sfxtool/cli/arguments.h"
#include "tools/sfxtool/cli/bank_files.h"
#include "tools/sfxtool/cli/commands.h"
#include "tools/sfxtool/design/design_bank.h"
#include "tools/sfxtool/cli/output.h"
#include "bank/play_writes.h"

std::string sbiFile(const std::string& name, const SbiRegisters& registers) {
    std::string s = "SBI\x1A";
    std::string field = name.substr(0, kSbiNameSize - 1);
    field.resize(kSbiNameSize, '\0');
    s += field;
    s.append(registers.begin(), registers.end());
    s.resize(kSbiSize, '\0');
    return s;
}

bool parseSbi(const std::string& bytes, std::string* name, SbiRegisters* registers, std::string* reason,
              std::string* note) {
    note->clear();
    bool variant = bytes.size() >= 4 && bytes.compare(0, 4, "SBI\x1D") == 0;
    if (!variant && (bytes.size() < 4 || bytes.compare(0, 4, "SBI\x1A") != 0)) {
        *reason = "not an SBI instrument (it does not start with \"SBI\" 0x1A)";
        return false;
    }
    if (variant) *note = "its signature is \"SBI\" 0x1D, not 0x1A (as JuceOPLVSTi writes it): read as an SBI";
    if (bytes.size() < 4 + kSbiNameSize + kSbiRegisterCount) {
        *reason = "too short for an SBI instrument (" + std::to_string(bytes.size()) + " bytes)";
        return false;
    }
    std::string field = bytes.substr(4, kSbiNameSize);
    *name = field.substr(0, field.find('\0'));
    for (size_t i = 0; i < kSbiRegisterCount; ++i) (*registers)[i] = static_cast<uint8_t>(bytes[4 + kSbiNameSize + i]);
    return true;
}

SbiRegisters sbiRegistersOf(const RegisterString& s) {
    PlayValues v = playValues(s);
    return {v[playModCharacter],   v[playCarCharacter],   v[playModLevel],          v[playCarLevel],
            v[playModAttackDecay], v[playCarAttackDecay], v[playModSustainRelease], v[playCarSustainRelease],
            v[playModWave],        v[playCarWave],        v[playFeedbackConnection]};
}

namespace {
int16_t bits(uint8_t byte, int shift, int mask) { return static_cast<int16_t>((byte >> shift) & mask); }
}  // namespace

std::vector<std::string> putSbiRegisters(const SbiRegisters& r, EffectRecord* record) {
    EffectRecord& e = *record;
    const uint8_t* character[2] = {&r[sbiModCharacter], &r[sbiCarCharacter]};
    int16_t* tremolo[2] = {&e.modTremolo, &e.carTremolo};
    int16_t* vibrato[2] = {&e.modVibrato, &e.carVibrato};
    int16_t* multiplier[2] = {&e.modMultiplier, &e.carMultiplier};
    for (int op = 0; op < 2; ++op) {
        *tremolo[op] = bits(*character[op], 7, 1);
        *vibrato[op] = bits(*character[op], 6, 1);
        *multiplier[op] = bits(*character[op], 0, 15);
    }
    e.modAttenuation = bits(r[sbiModLevel], 0, 63);
    e.carAttenuation = bits(r[sbiCarLevel], 0, 63);
    e.modAttack = bits(r[sbiModAttackDecay], 4, 15);
    e.modDecay = bits(r[sbiModAttackDecay], 0, 15);
    e.carAttack = bits(r[sbiCarAttackDecay], 4, 15);
    e.carDecay = bits(r[sbiCarAttackDecay], 0, 15);
    e.modSustain = bits(r[sbiModSustainRelease], 4, 15);
    e.modRelease = bits(r[sbiModSustainRelease], 0, 15);
    e.carSustain = bits(r[sbiCarSustainRelease], 4, 15);
    e.carRelease = bits(r[sbiCarSustainRelease], 0, 15);
    e.modWaveForm = bits(r[sbiModWave], 0, 3);
    e.carWaveForm = bits(r[sbiCarWave], 0, 3);
    e.feedback = bits(r[sbiFeedbackConnection], 1, 7);
    e.connection = bits(r[sbiFeedbackConnection], 0, 1);

    std::vector<std::string> dropped;
    if ((r[sbiModCharacter] | r[sbiCarCharacter]) & 0x20) dropped.push_back("sustained envelope (EG type)");
    if ((r[sbiModCharacter] | r[sbiCarCharacter]) & 0x10) dropped.push_back("key-scale rate");
    if ((r[sbiModLevel] | r[sbiCarLevel]) & 0xC0) dropped.push_back("key-scale level");
    if ((r[sbiModWave] | r[sbiCarWave]) & 0xFC) dropped.push_back("OPL3 wave forms 4 to 7");
    if (r[sbiFeedbackConnection] & 0xF0) dropped.push_back("OPL3 output channels");
    return dropped;
}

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
    if (name.empty()) name = (hostBaseName(o.bank) + " effect " + std::to_string(n)).substr(0, kSbiNameSize - 1);
    SbiRegisters r = sbiRegistersOf(encodeRecord(bank[n]));
    return writeFileAtomically(o.out, sbiFile(name, r)) ? 0 : 1;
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
