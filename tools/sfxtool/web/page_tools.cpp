// The web page's tools: the bank library, the DOS name rules and sfxtool's
// sound design, renders and exports, compiled into a module of their own
// (sfxtools.js/.wasm) that the page runs in a worker
// (hosts/web/page/sfxtools-worker.js). The page asks this code what it
// would otherwise have to know itself: whether an upload is a bank and
// what the drive will call it, which drive file a name means, what
// generate, mutate and random make of an effect, and the bytes of every
// export. Each call takes plain values and answers in JSON (or in bytes,
// through toolsResultBytes).
#include <emscripten.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "bank/bank.h"
#include "bank/play_writes.h"
#include "dos/dos_names.h"
#include "instruments/effect_instrument.h"
#include "instruments/formats.h"
#include "opl/opl_emulator.h"
#include "tools/sfxtool/design/design_adapters.h"
#include "tools/sfxtool/design/field_ranges.h"
#include "tools/sfxtool/design/recipes.h"
#include "tools/sfxtool/design/slot_effects.h"
#include "tools/sfxtool/export/dro_vgm.h"
#include "tools/sfxtool/export/header.h"
#include "tools/sfxtool/render/wav_file.h"
#include "tools/sfxtool/picture/plot_numbers.h"
#include "tools/sfxtool/render/render.h"

namespace {

// An upload larger than this is no bank: a bank is 26 lines of 63
// characters, 1690 bytes, and a share link's data never inflates further.
constexpr size_t kUploadBytesMax = 65536;
// The longest name a folder of the drive gives the program (in UTF-8 bytes).
constexpr size_t kHostNameBytesMax = 255;

std::string answer;       // the last JSON answer
std::string resultBytes;  // the last bytes answer

// ------------------------------------------------------------------- JSON

std::string quoted(std::string_view s) {
    std::string q = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            q += '\\';
            q += static_cast<char>(c);
        } else if (c < 0x20) {
            char e[8];
            std::snprintf(e, sizeof e, "\\u%04x", c);
            q += e;
        } else {
            q += static_cast<char>(c);
        }
    }
    return q + "\"";
}

std::string number(double v) {
    if (!std::isfinite(v)) return "null";
    char s[32];
    std::snprintf(s, sizeof s, "%.6g", v);
    return s;
}

template <typename T, typename F>
std::string array(const std::vector<T>& items, F item) {
    std::string a = "[";
    for (size_t i = 0; i < items.size(); ++i) a += (i ? "," : "") + item(items[i]);
    return a + "]";
}

const char* answerWith(std::string text) {
    answer = std::move(text);
    return answer.c_str();
}

// ------------------------------------------------------------- the drive

// The drive's file names, as the page passes them: one a line.
std::vector<std::string> namesOf(const char* lines) {
    std::vector<std::string> names;
    std::string_view all = lines;
    while (!all.empty()) {
        size_t end = all.find('\n');
        std::string_view name = all.substr(0, end);
        if (!name.empty()) names.emplace_back(name);
        if (end == std::string_view::npos) break;
        all.remove_prefix(end + 1);
    }
    return names;
}

// The names the program's listing holds (hidden files are not listed).
std::vector<std::string> listed(const std::vector<std::string>& names) {
    std::vector<std::string> shown;
    for (const std::string& n : names)
        if (!n.empty() && n[0] != '.') shown.push_back(n);
    std::sort(shown.begin(), shown.end());
    return shown;
}

// The DOS name Open shows for the host name, among the drive's names.
std::string dosNameAmong(const std::string& name, std::vector<std::string> names) {
    names = listed(names);
    if (std::find(names.begin(), names.end(), name) == names.end()) {
        names.push_back(name);
        std::sort(names.begin(), names.end());
    }
    std::vector<std::string> dos = dosNamesOf(names);
    return dos[static_cast<size_t>(std::find(names.begin(), names.end(), name) - names.begin())];
}

// The drive's file that the name means, as DOS finds a name (blind to the
// case of a to z); empty for none.
std::string sameNameIn(std::string_view name, const std::vector<std::string>& names) {
    const std::string upper = dosUpper(name);
    for (const std::string& n : names)
        if (sameInUpperCase(n, upper)) return n;
    return "";
}

// Why the drive cannot take a file of this name; empty when it can.
std::string nameProblem(std::string_view name) {
    if (name.empty() || name.size() > kHostNameBytesMax) return "the name is empty or too long";
    for (unsigned char c : name)
        if (c < 0x20 || c == '/' || c == '\\') return "the name is not one a drive can hold";
    if (name[0] == '.') return "the name is not one a drive can hold";
    return "";
}

bool openLists(const std::string& dosName) { return dosWildcardMatch("*.SFX", dosName); }

// ------------------------------------------------------------ the bank

// What the loader makes of the bytes: why they are no bank (refused), and
// what a bank that loads holds that the editor never writes (notes).
struct BankCheck {
    std::string refused;
    std::vector<std::string> notes;
    Bank bank;
};

BankCheck checkBank(std::string_view bytes, size_t fullSize) {
    BankCheck c;
    if (fullSize > kUploadBytesMax) {
        c.refused = "it is " + std::to_string(fullSize) + " bytes, far more than a bank (1690)";
        return c;
    }
    BankTextRead read = readBankText(bytes);
    if (!read.ok) {
        c.refused = read.reason;
        return c;
    }
    if (!read.looksLikeBank) {
        c.refused = "not a bank file (no line of it reads as an effect)";
        return c;
    }
    c.bank = read.bank;
    // Lines that are no register string load as they read, mostly zeros.
    std::vector<int> garbage;
    for (int line = 0; line < kBankLines; ++line)
        if (!read.readsAsEffect[static_cast<size_t>(line)]) garbage.push_back(line);
    if (!garbage.empty()) {
        std::string list;
        for (size_t i = 0; i < garbage.size(); ++i)
            list += (i == 0 ? "" : i + 1 == garbage.size() ? " and " : ", ") + std::to_string(garbage[i] + 1);
        c.notes.push_back((garbage.size() == 1 ? "line " : "lines ") + list + (garbage.size() == 1 ? " is" : " are") +
                          " no effect (loaded as " + (garbage.size() == 1 ? "it reads" : "they read") + ")");
    }
    for (int n = 0; n < kEffectCount; ++n) {
        std::string problem;
        if (!recordInRange(c.bank[n], &problem)) c.notes.push_back("effect " + std::to_string(n) + ": " + problem);
    }
    return c;
}

std::string checkJson(const BankCheck& c) {
    return "\"refused\":" + quoted(c.refused) + ",\"notes\":" + array(c.notes, quoted);
}

// ------------------------------------------------------------ the tools

Bank bankOfRecords(const int16_t* records) {
    Bank b;
    std::memcpy(b.effects.data(), records, sizeof b.effects);
    return b;
}

bool parseSeed(const char* text, uint64_t* seed) {
    std::string_view s = text;
    auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), *seed);
    return !s.empty() && error == std::errc() && end == s.data() + s.size();
}

std::string recordJson(const EffectRecord& r) {
    std::string a = "[";
    for (int k = 1; k <= kFieldCount; ++k) a += (k > 1 ? "," : "") + std::to_string(effectField(r, k));
    return a + "]";
}

const char* effectAnswer(const EffectRecord& r, const std::string& what) {
    return answerWith("{\"effect\":" + recordJson(r) + ",\"what\":" + quoted(what) + "}");
}

const char* errorAnswer(const std::string& error) { return answerWith("{\"error\":" + quoted(error) + "}"); }

int bytesAnswer(std::string bytes) {
    resultBytes = std::move(bytes);
    return static_cast<int>(resultBytes.size());
}

}  // namespace

extern "C" {

// The last bytes an export or a picture gave, and how many.
EMSCRIPTEN_KEEPALIVE const char* toolsResultBytes() { return resultBytes.data(); }
EMSCRIPTEN_KEEPALIVE int toolsResultSize() { return static_cast<int>(resultBytes.size()); }

// Whether the drive takes an upload of this name and these bytes (the
// first bytes of the file, size of them; fullSize the file's own), among the
// drive's files (driveNames, one a line): {refused, notes, dosName, sameAs}.
// A refused upload is named with the reason; notes are what a bank that
// loads holds that the editor never writes.
EMSCRIPTEN_KEEPALIVE const char* toolsCheckUpload(const char* name, const uint8_t* bytes, int size, int fullSize,
                                                  const char* driveNames) {
    const std::vector<std::string> names = namesOf(driveNames);
    const std::string same = sameNameIn(name, names);
    std::string dos;
    BankCheck c;
    c.refused = nameProblem(name);
    if (c.refused.empty()) {
        dos = dosNameAmong(same.empty() ? std::string(name) : same, names);
        if (!openLists(dos)) c.refused = "Open lists only .SFX files, and this one would be " + dos;
    }
    if (c.refused.empty())
        c = checkBank(std::string_view(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size)),
                      static_cast<size_t>(fullSize));
    // An alias: a name Open shows other than the file's own in upper case.
    const bool alias = !dos.empty() && !sameInUpperCase(same.empty() ? std::string(name) : same, dos);
    return answerWith("{" + checkJson(c) + ",\"dosName\":" + quoted(dos) + ",\"alias\":" + (alias ? "true" : "false") +
                      ",\"sameAs\":" + quoted(same) + "}");
}

// Whether bytes (a share link's) are a bank: {refused, notes}.
EMSCRIPTEN_KEEPALIVE const char* toolsCheckBank(const uint8_t* bytes, int size, int fullSize) {
    BankCheck c = checkBank(std::string_view(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size)),
                            static_cast<size_t>(fullSize));
    return answerWith("{" + checkJson(c) + "}");
}

// The drive's file the name means, blind to case as DOS: {sameAs}.
EMSCRIPTEN_KEEPALIVE const char* toolsSameName(const char* name, const char* driveNames) {
    return answerWith("{\"sameAs\":" + quoted(sameNameIn(name, namesOf(driveNames))) + "}");
}

// The name Open lists for each of the drive's files, in their order: [..];
// a hidden file gets "".
EMSCRIPTEN_KEEPALIVE const char* toolsDosNames(const char* driveNames) {
    const std::vector<std::string> names = namesOf(driveNames), shown = listed(names);
    const std::vector<std::string> dos = dosNamesOf(shown);
    return answerWith(array(names, [&](const std::string& n) {
        auto at = std::find(shown.begin(), shown.end(), n);
        return quoted(at == shown.end() ? "" : dos[static_cast<size_t>(at - shown.begin())]);
    }));
}

// A rename of the drive's file from to the name typed: the DOS name it
// gets (upper case, ".SFX" added when there is no extension), or why not;
// clash is another file of that name: {refused, name, clash}.
EMSCRIPTEN_KEEPALIVE const char* toolsRename(const char* from, const char* typed, const char* driveNames) {
    std::string name = dosUpper(withoutDrive(typed));
    std::string_view base, ext;
    splitDosName(name, &base, &ext);
    if (!name.empty() && ext.empty() && name.back() != '.') name += ".SFX";
    std::string refused, clash;
    if (!dosIsShortName(name))
        refused =
            "\"" + std::string(typed) + "\" is no DOS name (up to 8 letters, digits or !#$%&'()-@^_`{}~, then .SFX)";
    else if (!openLists(name))
        refused = "Open lists only .SFX files";
    if (refused.empty()) {
        std::vector<std::string> others;
        for (const std::string& n : namesOf(driveNames))
            if (n != from) others.push_back(n);
        clash = sameNameIn(name, others);
    }
    return answerWith("{\"refused\":" + quoted(refused) + ",\"name\":" + quoted(name) + ",\"clash\":" + quoted(clash) +
                      "}");
}

// The name a share link gives its bank, in upper case, when it is a DOS
// name Open lists: {name}, "" for none.
EMSCRIPTEN_KEEPALIVE const char* toolsBankName(const char* text) {
    const std::string name = dosUpper(text);
    return answerWith("{\"name\":" + quoted(dosIsShortName(name) && openLists(name) ? name : "") + "}");
}

// The bank's file: 26 lines of register strings (records: 26 x 23 fields).
EMSCRIPTEN_KEEPALIVE int toolsBankText(const int16_t* records) { return bytesAnswer(bankText(bankOfRecords(records))); }

// ------------------------------------------------------------ sound design

// generate's categories: [{name, summary}].
EMSCRIPTEN_KEEPALIVE const char* toolsCategories() {
    std::string a = "[";
    for (int i = 0; i < kRecipeCount; ++i)
        a += std::string(i ? "," : "") + "{\"name\":" + quoted(kRecipes[i].name) +
             ",\"summary\":" + quoted(kRecipes[i].summary) + "}";
    return answerWith(a + "]");
}

// What sfxtool generate CATEGORY BANK n --seed SEED puts into slot n:
// {effect: [23 fields], what} or {error}.
EMSCRIPTEN_KEEPALIVE const char* toolsGenerate(const int16_t* records, int n, const char* category, const char* seed) {
    const Recipe* recipe = findRecipe(category);
    uint64_t s = 0;
    if (recipe == nullptr) return errorAnswer("no category is called '" + std::string(category) + "'");
    if (!parseSeed(seed, &s)) return errorAnswer("a seed is a whole number from 0 to 18446744073709551615");
    if (n < 0 || n >= kEffectCount) return errorAnswer("no effect " + std::to_string(n));
    const Bank bank = bankOfRecords(records);
    return effectAnswer(generatedForSlot(*recipe, s, bank[n]), std::string(recipe->name) + ", seed " + seed);
}

// What sfxtool mutate (random: sfxtool random) BANK n --amount A --lock
// LOCKS --seed SEED makes of effect n: {effect, what} or {error}.
EMSCRIPTEN_KEEPALIVE const char* toolsVary(const int16_t* records, int n, bool random, double amount, const char* locks,
                                           const char* seed) {
    bool locked[kFieldCount] = {};
    std::string error;
    uint64_t s = 0;
    if (!parseFieldList(locks, locked, &error)) return errorAnswer(error);
    if (!parseSeed(seed, &s)) return errorAnswer("a seed is a whole number from 0 to 18446744073709551615");
    if (!(amount >= 0 && amount <= 1)) return errorAnswer("the amount is 0 to 1");
    if (n < 0 || n >= kEffectCount) return errorAnswer("no effect " + std::to_string(n));
    const Bank bank = bankOfRecords(records);
    const std::string stuck = lockedOutOfRange(bank[n], locked);
    if (!stuck.empty()) return errorAnswer(stuck);
    char what[160];
    if (random)
        std::snprintf(what, sizeof what, "random, seed %s", seed);
    else
        std::snprintf(what, sizeof what, "effect %d mutated by %g, seed %s", n, amount, seed);
    return effectAnswer(variedEffect(bank[n], random, amount, locked, s), what);
}

// The names of the 23 fields, in their order.
EMSCRIPTEN_KEEPALIVE const char* toolsFieldNames() {
    std::vector<std::string> names(kFieldNames, kFieldNames + kFieldCount);
    return answerWith(array(names, quoted));
}

// ----------------------------------------------------------------- exports

// sfxtool wav BANK n OUT: one play on a fresh Nuked chip at 49716 Hz until
// the sound has ended, as a 16-bit mono WAV.
EMSCRIPTEN_KEEPALIVE int toolsWav(const int16_t* records, int n) {
    EffectSound sound;
    renderWrites(recordWrites(bankOfRecords(records)[n]), kDefaultEmulator, kOplNativeRateHz, 0, &sound);
    return bytesAnswer(wavMono16File(sound.samples, sound.rateHz));
}

// sfxtool dro BANK n OUT.dro and vgm BANK n OUT.vgm (of the bank named
// bankName).
EMSCRIPTEN_KEEPALIVE int toolsDro(const int16_t* records, int n) {
    const std::vector<OplWrite> writes = recordWrites(bankOfRecords(records)[n]);
    bool heard = true;
    return bytesAnswer(droOfPlay(writes, captureSeconds(writes, 0, &heard), false));
}

EMSCRIPTEN_KEEPALIVE int toolsVgm(const int16_t* records, int n, const char* bankName) {
    const EffectRecord r = bankOfRecords(records)[n];
    const std::vector<OplWrite> writes = recordWrites(r);
    bool heard = true;
    return bytesAnswer(vgmOfPlay(writes, captureSeconds(writes, 0, &heard), false, effectTag(bankName, n, r.channel)));
}

// sfxtool sbi export BANK n OUT.sbi.
EMSCRIPTEN_KEEPALIVE int toolsSbi(const int16_t* records, int n, const char* bankName) {
    // The name sbi export gives it without --name: "BANK effect N", cut to
    // the 31 characters the name field holds.
    const std::string name = (std::string(bankName) + " effect " + std::to_string(n)).substr(0, 31);
    return bytesAnswer(sbiFile(instrumentOfEffect(bankOfRecords(records)[n], name)));
}

// sfxtool header BANK OUT.h.
EMSCRIPTEN_KEEPALIVE int toolsHeader(const int16_t* records, const char* bankName) {
    return bytesAnswer(bankHeader(bankOfRecords(records), bankName, "", false));
}

// One effect as the line of a bank file (a share link of one effect).
EMSCRIPTEN_KEEPALIVE const char* toolsEffectLine(const int16_t* records, int n) {
    return answerWith(encodeRecord(bankOfRecords(records)[n]));
}

// The effect a share link's line carries: {effect} when the line is one the
// editor writes (it reads back to the same line), else {error}.
EMSCRIPTEN_KEEPALIVE const char* toolsEffectOfLine(const char* line) {
    EffectRecord r{};
    decodeBankLine(line, &r);
    if (!readsAsRegisterString(line) || encodeRecord(r) != line) return errorAnswer("its effect is cut or changed");
    return effectAnswer(r, recordIsEmpty(r) ? "empty" : "");
}

// Whether slot n of the bank is an empty slot (Copy To's rule).
EMSCRIPTEN_KEEPALIVE bool toolsSlotIsEmpty(const int16_t* records, int n) {
    return recordIsEmpty(bankOfRecords(records)[n]);
}

// ----------------------------------------------------------------- picture

// What sfxtool plot draws of effect n (with --linear when linear): {heard,
// length_ms, wave: {time_ms, low, high, peak}, envelope: [dB of 5 ms
// blocks], phases: {modulator, carrier: {attack_ms, decay_ms, release_ms,
// sustain_db, hold}}, spectrogram: {columns, rows, log, lowHz, topHz,
// binHz, floorDb}}. The spectrogram's rows are the FFT's bins from 0 Hz
// (binHz apart) or, with log, spaced evenly in log frequency from lowHz to
// topHz; its dB, column by column, are the bytes (toolsResultBytes) as
// 32-bit floats.
EMSCRIPTEN_KEEPALIVE const char* toolsPicture(const int16_t* records, int n, bool linear) {
    const EffectRecord r = bankOfRecords(records)[n];
    EffectSound rendered;
    renderRecord(r, kDefaultEmulator, kOplNativeRateHz, 0, &rendered);
    const MonoSound sound = monoOf(rendered);
    const double lengthMs = std::max(1.0, 1000.0 * sound.samples.size() / sound.rateHz);
    const WaveColumns wave = waveColumns(sound);
    const EnvelopePhases phases = envelopePhasesOf(r);
    auto phase = [](const OperatorEnvelope& e) {
        static const char* const holds[] = {"none", "neverStarts", "atFullLevel", "atSustainLevel"};
        return "{\"attack_ms\":" + number(e.times.attackMs) + ",\"decay_ms\":" + number(e.times.decayMs) +
               ",\"release_ms\":" + number(e.times.releaseMs) + ",\"sustain_db\":" + number(e.times.sustainDb) +
               ",\"hold\":\"" + holds[static_cast<int>(e.hold)] + "\"}";
    };
    const SpectrogramDb spectrogram = linear ? spectrogramDb(sound) : logFrequencySpectrogramDb(sound);
    const std::vector<float> db(spectrogram.db.begin(), spectrogram.db.end());
    bytesAnswer(std::string(reinterpret_cast<const char*>(db.data()), db.size() * sizeof(float)));
    return answerWith("{\"heard\":" + std::string(rendered.heard ? "true" : "false") +
                      ",\"length_ms\":" + number(lengthMs) + ",\"wave\":{\"time_ms\":" + array(wave.timeMs, number) +
                      ",\"low\":" + array(wave.low, number) + ",\"high\":" + array(wave.high, number) +
                      ",\"peak\":" + number(wave.peak) + "},\"envelope\":" + array(envelopeDb(sound), number) +
                      ",\"phases\":{\"modulator\":" + phase(phases.modulator) + ",\"carrier\":" +
                      phase(phases.carrier) + "},\"spectrogram\":{\"columns\":" + std::to_string(spectrogram.columns) +
                      ",\"rows\":" + std::to_string(spectrogram.rows) + ",\"log\":" + (linear ? "false" : "true") +
                      ",\"lowHz\":" + number(linear ? 0 : kLogAxisLowHz) +
                      ",\"binHz\":" + number(static_cast<double>(sound.rateHz) / kSpectrogramWindow) +
                      ",\"topHz\":" + number(kTopHz) + ",\"floorDb\":" + number(kSpectrogramFloorDb) + "}}");
}

}  // extern "C"
