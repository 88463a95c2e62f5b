// sfxtool list, import and export: the instruments of the bank formats of
// games and editors (SBI, IBK, AdLib BNK and INS, DMX OP2 and the GENMIDI
// lump of WAD files, WOPL, Apogee TMB, the instrument block of CMF songs)
// listed, put into effects, and the effects written as IBK, WOPL and OP2
// banks.
#include <cctype>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "instruments/effect_instrument.h"
#include "instruments/formats.h"
#include "tools/sfxtool/cli/arguments.h"
#include "tools/sfxtool/cli/bank_files.h"
#include "tools/sfxtool/cli/commands.h"
#include "tools/sfxtool/cli/output.h"
#include "tools/sfxtool/instruments/instrument_files.h"

namespace {

// ---------------------------------------------------------------- list

struct ListOptions {
    std::string file;
    bool json = false;
};

const char* drumName(RhythmDrum d) {
    static const char* const kNames[6] = {"none", "bass drum", "snare", "tom-tom", "cymbal", "hi-hat"};
    return kNames[static_cast<int>(d)];
}

// What list says of an instrument after its name: whether it fits an
// effect, and how it is played.
std::string listLine(const Instrument& ins) {
    std::vector<std::string> left = whatDoesNotFit(ins);
    std::string line = left.empty() ? "fits" : "left out by an import: " + listInWords(left);
    if (ins.percussion)
        line += "; percussion" + (ins.percussionKey >= 0 ? " key " + std::to_string(ins.percussionKey) : "");
    int note;
    if (ins.fixedNote >= 0 && soundingNote(ins, -1, &note))
        line += "; sounds at " + (note >= 0 && note <= 127 ? midiNoteName(note) : std::to_string(note));
    return line;
}

nlohmann::ordered_json operatorJson(const OperatorRegisters& op) {
    return {{"character", op.character},
            {"level", op.level},
            {"attackDecay", op.attackDecay},
            {"sustainRelease", op.sustainRelease},
            {"wave", op.wave}};
}

nlohmann::ordered_json instrumentJson(size_t index, const Instrument& ins) {
    nlohmann::ordered_json j;
    j["index"] = index;
    j["name"] = ins.name;
    std::vector<std::string> left = whatDoesNotFit(ins);
    j["fits"] = left.empty();
    j["leftOutByAnImport"] = left;
    j["percussion"] = ins.percussion;
    j["percussionKey"] = ins.percussionKey >= 0 ? nlohmann::ordered_json(ins.percussionKey) : nullptr;
    j["fixedNote"] = ins.fixedNote >= 0 ? nlohmann::ordered_json(ins.fixedNote) : nullptr;
    j["fourOperators"] = ins.fourOperators;
    j["doubleVoice"] = ins.doubleVoice;
    j["rhythmDrum"] = drumName(ins.rhythmDrum);
    nlohmann::ordered_json voices = nlohmann::ordered_json::array();
    for (int v = 0; v < (ins.fourOperators || ins.doubleVoice ? 2 : 1); ++v)
        voices.push_back({{"modulator", operatorJson(ins.voice[v].modulator)},
                          {"carrier", operatorJson(ins.voice[v].carrier)},
                          {"feedbackConnection", ins.voice[v].feedbackConnection},
                          {"noteOffset", ins.voice[v].noteOffset}});
    j["voices"] = voices;
    return j;
}

int runList(const ListOptions& o) {
    InstrumentFile file;
    if (!readInstrumentsAt("list", "read", o.file, nullptr, kLargestInstrumentFile, &file)) return 1;
    std::vector<size_t> shown;
    for (size_t i = 0; i < file.instruments.size(); ++i)
        if (!file.instruments[i].blank && !isEmptySlot(file.instruments[i])) shown.push_back(i);
    size_t hidden = file.instruments.size() - shown.size();
    if (o.json) {
        nlohmann::ordered_json j;
        j["file"] = o.file;
        j["format"] = file.format;
        j["entries"] = file.instruments.size();
        j["emptyEntries"] = hidden;
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (size_t i : shown) list.push_back(instrumentJson(i, file.instruments[i]));
        j["instruments"] = list;
        std::printf("%s\n", j.dump(2).c_str());
        return 0;
    }
    std::printf("%s: %s, %zu instrument%s", o.file.c_str(), file.format.c_str(), shown.size(),
                shown.size() == 1 ? "" : "s");
    if (hidden > 0) std::printf(" (and %zu empty entr%s, not shown)", hidden, hidden == 1 ? "y" : "ies");
    std::printf("\n");
    for (size_t i : shown) {
        const Instrument& ins = file.instruments[i];
        std::printf("%5zu  %-32s %s\n", i, ins.name.empty() ? "-" : ins.name.c_str(), listLine(ins).c_str());
    }
    return 0;
}

// -------------------------------------------------------------- export

struct ExportOptions {
    std::string bank, out, format;
};

std::string lowered(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The format named by --format, or by the ending of the file name.
std::string exportFormat(const ExportOptions& o) {
    if (!o.format.empty()) return lowered(o.format);
    std::string name = lowered(hostBaseName(o.out));
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? "" : name.substr(dot + 1);
}

int runExport(const ExportOptions& o) {
    const std::string format = exportFormat(o);
    if (format != "ibk" && format != "wopl" && format != "op2") {
        say("export", o.format.empty()
                          ? "the ending of " + o.out + " names no format this writes: give --format ibk, wopl or op2"
                          : "--format must be ibk, wopl or op2, not '" + o.format + "'");
        return 2;
    }
    Bank bank;
    if (!readBankAt(o.bank, &bank)) return 1;
    // The instruments are named after the bank and the effect, as far as the
    // format's names hold them.
    std::string base = hostBaseName(o.bank);
    std::vector<Instrument> instruments;
    bool usesDepth = false;
    for (int n = 0; n < kEffectCount; ++n) {
        char ibkName[16];
        std::snprintf(ibkName, sizeof ibkName, "effect%02d", n);
        std::string name = format == "ibk" ? ibkName : base + " effect " + std::to_string(n);
        instruments.push_back(instrumentOfEffect(bank[n], name));
        const InstrumentVoice& v = instruments.back().voice[0];
        usesDepth = usesDepth || ((v.modulator.character | v.carrier.character) & 0xC0) != 0;
    }
    std::vector<std::string> lost;
    std::string bytes;
    // Every play writes 0xC0 to 0xBD: the deep tremolo and vibrato, which
    // WOPL holds for its whole bank.
    if (format == "wopl")
        bytes = woplFile(instruments, true, true, &lost);
    else if (format == "ibk")
        bytes = ibkFile(instruments, &lost);
    else
        bytes = op2File(instruments, &lost);
    if (format != "wopl" && usesDepth) lost.push_back("the deep tremolo and vibrato every play sets (0xBD)");
    lost.insert(lost.begin(),
                "the F-numbers, octaves and channels of the effects (an instrument plays at the "
                "note it is given)");
    if (!writeFileAtomically(o.out, bytes)) return 1;
    say("export",
        "note: " + o.out + " holds the 26 effects as instruments 0 to 25; it cannot hold " + listInWords(lost));
    return 0;
}

}  // namespace

void addInstrumentCommands(CLI::App& app) {
    const char* const kFormats =
        "The formats, found by their content: SBI, IBK, AdLib BNK and INS, DMX OP2 (and the\n"
        "GENMIDI lump of a Doom-engine WAD), WOPL, Apogee TMB and the instruments of a CMF song.";

    static ListOptions listing;
    CLI::App* l = app.add_subcommand("list", "The instruments of a bank or instrument file of games and editors");
    l->add_option("FILE", listing.file, "The file")->required();
    l->add_flag("--json", listing.json, "As JSON, with every instrument's registers");
    l->footer(std::string(kFormats) +
              "\n"
              "One line each: the index (what import takes after FILE:), the name, whether it fits\n"
              "an effect or what an import would leave out of it (operators 3 and 4, a second voice,\n"
              "a rhythm drum, OPL3 wave forms 4 to 7), and the note a percussion or fixed-note\n"
              "instrument sounds at. Empty entries are counted, not shown. An import also leaves out\n"
              "the bits no effect holds (EG type, key-scale rate and level), and says which.");
    registerCommand(l, [] { return runList(listing); });

    static ImportRequest importing;
    importing.command = "import";
    CLI::App* i = app.add_subcommand("import", "Put an instrument of a bank or instrument file into an effect");
    i->add_option("FILE", importing.in, "The file, FILE:INDEX or FILE:NAME (sfxtool list shows both)")->required();
    i->add_option("BANK", importing.bank,
                  "The bank file (.SFX), rewritten in place; made with the start values when it does not exist")
        ->required();
    i->add_option("N", importing.effect, "Effect number 0 to 25")->required();
    CLI::Option* note = i->add_option("--note", importing.note,
                                      "The MIDI note it is played at: a number (60) or a name (C4, F#3, Bb2)");
    i->footer(std::string(kFormats) +
              "\n"
              "Replaces the operator fields, feedback and connection of effect N with the instrument's\n"
              "first voice; the channel stays, and so do the F-number and octave unless --note gives a\n"
              "note or the instrument has a fixed note (a percussion instrument): then they are that\n"
              "note's, as the format's players play it (with the instrument's note offset; DMX plays\n"
              "a key an octave up). What an effect cannot hold is left out, with a note: operators 3\n"
              "and 4, a second voice, OPL3 wave forms 4 to 7, the EG-type and KSR bits, key-scale\n"
              "level, OPL3 output bits. The other 25 effects stay as they are.");
    registerCommand(i, [note] {
        importing.noteGiven = note->count() > 0;
        return importInstrument(importing);
    });

    static ExportOptions exporting;
    CLI::App* e = app.add_subcommand("export", "Write the 26 effects as an IBK, WOPL or OP2 instrument bank");
    e->add_option("BANK", exporting.bank, "The bank file (.SFX)")->required();
    e->add_option("OUT", exporting.out, "The bank to write: .ibk, .wopl or .op2")->required();
    e->add_option("--format", exporting.format, "ibk, wopl or op2 (default: by the ending of OUT)");
    e->footer(
        "Effect N becomes instrument N, named 'BANK effect N' (IBK: 'effectNN', 8 characters),\n"
        "with the registers a play sends; the other entries stay empty. WOPL (the OPL3 Bank Editor,\n"
        "libADLMIDI) holds the deep tremolo and vibrato every play sets; IBK and OP2 cannot. No\n"
        "format holds an effect's F-number, octave or channel: an instrument plays at the note\n"
        "it is given. A note on stderr says what the file cannot hold.");
    registerCommand(e, [] { return runExport(exporting); });
}
