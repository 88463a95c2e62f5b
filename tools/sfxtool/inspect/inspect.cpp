// sfxtool regs, show, check and info: what a bank holds, what will surprise
// a game developer, and what each effect sounds like before listening.
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "bank/play_writes.h"
#include "opl/opl_emulator.h"
#include "tools/sfxtool/cli/commands.h"
#include "tools/sfxtool/cli/arguments.h"
#include "tools/sfxtool/cli/bank_files.h"
#include "tools/sfxtool/inspect/findings.h"
#include "tools/sfxtool/render/measure.h"
#include "tools/sfxtool/render/render.h"
#include "opl/voice.h"

namespace {

struct RegsOptions {
    std::string bank;
    std::string effect;
    bool effectGiven = false;  // N was on the command line, even as ''
};
struct ShowOptions {
    std::string bank;
    bool json = false;
};
struct CheckOptions {  // check and info
    std::string bank, effect;
    bool effectGiven = false;  // N was on the command line, even as ''
    bool json = false;
    std::vector<std::string> ignore;  // check: finding kinds that do not count
    int jobs = 0;                     // info: the sounds rendered at once (0: one for each core)
};

// The effect number given, -1 for none, or -2 after telling the user.
int optionalEffect(const std::string& command, const std::string& text, bool given) {
    if (!given) return -1;
    int n = effectArgument(command, text);
    return n < 0 ? -2 : n;
}

int runRegs(const RegsOptions& o) {
    int only = optionalEffect("regs", o.effect, o.effectGiven);
    if (only == -2) return 2;
    Bank bank;
    if (!readBankAt(o.bank, &bank)) return 1;
    for (int n = 0; n < kEffectCount; ++n) {
        if (only >= 0 && n != only) continue;
        if (only < 0) std::printf("effect %d\n", n);
        for (const OplWrite& w : recordWrites(bank[n])) std::printf("%02X %02X\n", w.reg, w.value);
    }
    return 0;
}

int runShow(const ShowOptions& o) {
    Bank bank;
    if (!readBankAt(o.bank, &bank)) return 1;
    if (o.json) {
        nlohmann::ordered_json all = nlohmann::ordered_json::array();
        for (int n = 0; n < kEffectCount; ++n) {
            nlohmann::ordered_json e;
            for (int k = 1; k <= kFieldCount; ++k) e[kFieldNames[k - 1]] = effectField(bank[n], k);
            all.push_back(e);
        }
        std::printf("%s\n", all.dump(2).c_str());
        return 0;
    }
    // One row per effect, one column per field, each as wide as its name or
    // its widest value.
    size_t width[kFieldCount + 1];
    width[0] = 2;
    for (int k = 1; k <= kFieldCount; ++k) {
        width[k] = std::string(kFieldNames[k - 1]).size();
        for (int n = 0; n < kEffectCount; ++n)
            width[k] = std::max(width[k], std::to_string(effectField(bank[n], k)).size());
    }
    std::string line = std::string(width[0], ' ').replace(0, 2, "fx");
    for (int k = 1; k <= kFieldCount; ++k) {
        std::string name = kFieldNames[k - 1];
        line += "  " + std::string(width[k] - name.size(), ' ') + name;
    }
    std::printf("%s\n", line.c_str());
    for (int n = 0; n < kEffectCount; ++n) {
        std::string num = std::to_string(n);
        line = std::string(width[0] - num.size(), ' ') + num;
        for (int k = 1; k <= kFieldCount; ++k) {
            std::string v = std::to_string(effectField(bank[n], k));
            line += "  " + std::string(width[k] - v.size(), ' ') + v;
        }
        std::printf("%s\n", line.c_str());
    }
    return 0;
}

int runCheck(const CheckOptions& o) {
    int only = optionalEffect("check", o.effect, o.effectGiven);
    if (only == -2) return 2;
    Bank bank;
    if (!readBankAt(o.bank, &bank)) return 1;
    std::vector<Finding> found;
    for (const Finding& f : bankFindings(bank, only)) {
        bool ignored = false;
        for (const std::string& kind : o.ignore) ignored = ignored || kind == findingKindName(f.kind);
        if (!ignored) found.push_back(f);
    }
    if (o.json) {
        nlohmann::ordered_json all = nlohmann::ordered_json::array();
        for (const Finding& f : found)
            all.push_back({{"effect", f.effect}, {"kind", findingKindName(f.kind)}, {"text", f.text}});
        std::printf("%s\n", all.dump(2).c_str());
    } else {
        for (const Finding& f : found) std::printf("%s\n", f.text.c_str());
    }
    return found.empty() ? 0 : 1;
}

// A time in ms as a reader takes it in: three figures, no exponent.
std::string milliseconds(double ms) {
    char text[32];
    std::snprintf(text, sizeof text, ms < 10 ? "%.2f ms" : ms < 100 ? "%.1f ms" : "%.0f ms", ms);
    return text;
}

std::string fixed(const char* format, double v) {
    char text[48];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// A number for JSON: null where it is infinite (a phase that never ends,
// the loudness of silence).
nlohmann::ordered_json number(double v) { return std::isfinite(v) ? nlohmann::ordered_json(v) : nullptr; }

const char* const kOperatorNames[2] = {"modulator", "carrier"};

// The phases of one operator in words.
std::string phasesText(const EnvelopeTimes& t) {
    if (std::isinf(t.attackMs)) return "attack rate 0: never starts";
    std::string text = t.attackMs == 0 ? "attack at once" : "attack " + milliseconds(t.attackMs);
    if (std::isinf(t.decayMs)) return text + ", then holds at full level (decay rate 0)";
    if (t.sustainDb == 0)
        text += ", no decay (sustain level 0)";
    else
        text += ", decay " + milliseconds(t.decayMs) + " to -" + fixed("%g", t.sustainDb) + " dB";
    if (std::isinf(t.releaseMs)) return text + ", then holds there (release rate 0)";
    return text + ", release " + milliseconds(t.releaseMs);
}

// What info says of one effect: its voice and note from its registers, and
// what its render measures.
struct EffectInfo {
    int effect;
    const EffectRecord* record;
    OplVoice voice;
    double noteHz;
    NearestNote note;
    SoundMeasures sound;
    bool plays;  // its channel is one of the chip's: a play writes something
    std::vector<const Finding*> findings;
};

EffectInfo describeEffect(int n, const EffectRecord& e, const EffectSound& sound, bool plays,
                          const std::vector<Finding>& found) {
    EffectInfo info{n, &e, voiceOfPlay(playValues(encodeRecord(e))), 0, {}, measureSound(sound), plays, {}};
    info.noteHz = operatorHz(info.voice, kCarrier);
    info.note = nearestNote(info.noteHz);
    for (const Finding& f : found)
        if (f.effect == n) info.findings.push_back(&f);
    return info;
}

nlohmann::ordered_json infoJson(const EffectInfo& info) {
    const OplVoice& voice = info.voice;
    const SoundMeasures& m = info.sound;
    auto orNull = [&info](auto v) {
        return info.note.name.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(v);
    };
    nlohmann::ordered_json j;
    j["effect"] = info.effect;
    j["empty"] = recordIsEmpty(*info.record);
    j["channel"] = info.record->channel;
    j["plays"] = info.plays;
    j["note"] = {{"hz", info.noteHz},
                 {"name", orNull(info.note.name)},
                 {"cents", orNull(info.note.cents)},
                 {"frequencyNumber", voice.frequencyNumber},
                 {"block", voice.block},
                 {"carrierMultiplier", multiplierFactor(voice.op[kCarrier].multiplier)}};
    nlohmann::ordered_json ops = nlohmann::ordered_json::array();
    for (int op = 0; op < 2; ++op) {
        EnvelopeTimes t = envelopeTimes(envelopeOf(voice, op));
        ops.push_back({{"operator", kOperatorNames[op]},
                       {"hz", operatorHz(voice, op)},
                       {"heard", isHeard(voice, op)},
                       {"attack_ms", number(t.attackMs)},
                       {"decay_ms", number(t.decayMs)},
                       {"sustain_db", t.sustainDb == 0 ? 0.0 : -t.sustainDb},
                       {"release_ms", number(t.releaseMs)}});
    }
    j["operators"] = ops;
    j["sound"] = {{"length_s", m.lengthSeconds},
                  {"stillSounding", m.stillSounding},
                  {"peak", m.peak},
                  {"peak_dbfs", number(m.peakDbfs)},
                  {"loudness_lufs", number(m.loudnessLufs)}};
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Finding* f : info.findings) list.push_back({{"kind", findingKindName(f->kind)}, {"text", f->text}});
    j["findings"] = list;
    return j;
}

void printInfo(const EffectInfo& info) {
    const OplVoice& voice = info.voice;
    const SoundMeasures& m = info.sound;
    std::printf("effect %d on channel %d%s\n", info.effect, info.record->channel,
                info.plays ? "" : " (not a channel of the chip: a play writes nothing)");
    std::string noteText =
        info.note.name.empty() ? "no note" : info.note.name + " " + fixed("%+.0f", info.note.cents) + " cents";
    std::printf("  note       %s Hz, %s (F-number %d, block %d, carrier multiplier x%g)\n",
                fixed("%.2f", info.noteHz).c_str(), noteText.c_str(), voice.frequencyNumber, voice.block,
                multiplierFactor(voice.op[kCarrier].multiplier));
    for (int op = 0; op < 2; ++op)
        std::printf("  %-10s %s Hz, %s: %s\n", kOperatorNames[op], fixed("%.2f", operatorHz(voice, op)).c_str(),
                    isHeard(voice, op) ? "heard" : "modulates the carrier",
                    phasesText(envelopeTimes(envelopeOf(voice, op))).c_str());
    std::string length = m.stillSounding ? "still sounding after " + fixed("%g", kMaxSoundSeconds) + " s"
                                         : fixed("%.2f", m.lengthSeconds) + " s until silence";
    std::string loudness = std::isfinite(m.loudnessLufs) ? fixed("%.1f", m.loudnessLufs) + " LUFS" : "none (silent)";
    std::string peak = m.peak > 0 ? fixed("%.1f", m.peakDbfs) + " dBFS (" + std::to_string(m.peak) + ")" : "0";
    std::printf("  sound      %s, peak %s, loudness %s\n", length.c_str(), peak.c_str(), loudness.c_str());
    for (const Finding* f : info.findings) std::printf("  finding    %s\n", f->text.c_str());
}

int runInfo(const CheckOptions& o) {
    int only = optionalEffect("info", o.effect, o.effectGiven);
    if (only == -2) return 2;
    Bank bank;
    if (!readBankAt(o.bank, &bank)) return 1;
    std::vector<Finding> found = bankFindings(bank, only);
    std::vector<std::vector<OplWrite>> writes;
    std::vector<bool> skip;
    for (int n = 0; n < kEffectCount; ++n) {
        const EffectRecord& e = bank[n];
        bool wanted = only < 0 ? !recordIsEmpty(e) : n == only;
        writes.push_back(recordWrites(e));
        skip.push_back(!wanted);
    }
    nlohmann::ordered_json all = nlohmann::ordered_json::array();
    std::vector<int> emptySlots;
    std::string error;
    bool rendered = renderEach(
        writes, skip, kDefaultEmulator, kOplNativeRateHz, 0, o.jobs,
        [&](int n, EffectSound& sound) {
            if (skip[n]) {  // another effect than the one asked for, or an empty slot
                if (only >= 0) return true;
                if (o.json) all.push_back({{"effect", n}, {"empty", true}});
                emptySlots.push_back(n);
                return true;
            }
            EffectInfo info = describeEffect(n, bank[n], sound, !writes[n].empty(), found);
            if (o.json)
                all.push_back(infoJson(info));
            else
                printInfo(info);
            return true;
        },
        &error);
    if (!rendered) {
        say("info", "cannot render the effects: " + error);
        return 1;
    }
    if (o.json) {
        std::printf("%s\n", all.dump(2).c_str());
    } else if (only < 0 && !emptySlots.empty()) {
        std::string list;
        for (size_t i = 0; i < emptySlots.size(); ++i) list += (i ? ", " : "") + std::to_string(emptySlots[i]);
        std::printf("empty: %s\n", list.c_str());
    }
    return 0;
}

}  // namespace

void addInspectCommands(CLI::App& app) {
    static RegsOptions regs;
    CLI::App* r = app.add_subcommand("regs", "Print the register writes (AA VV) that playing an effect makes");
    r->add_option("BANK", regs.bank, "The bank file (.SFX)")->required();
    CLI::Option* regsN =
        r->add_option("N", regs.effect, "Effect number 0 to 25 (default: all 26, each under 'effect N')");
    registerCommand(r, [regsN] {
        regs.effectGiven = regsN->count() > 0;
        return runRegs(regs);
    });

    static ShowOptions show;
    CLI::App* s = app.add_subcommand("show", "Print the 23 fields of every effect of a bank");
    s->add_option("BANK", show.bank, "The bank file (.SFX)")->required();
    s->add_flag("--json", show.json, "An array of 26 objects keyed by field name");
    registerCommand(s, [] { return runShow(show); });

    std::vector<std::string> kinds;
    for (int k = 0; k < kFindingKindCount; ++k) kinds.push_back(findingKindName(static_cast<FindingKind>(k)));
    static CheckOptions check;
    CLI::App* c = app.add_subcommand("check", "List what in a bank will surprise a game developer, one line each");
    c->add_option("BANK", check.bank, "The bank file (.SFX)")->required();
    CLI::Option* checkN =
        c->add_option("N", check.effect, "Effect number 0 to 25 (default: every effect that is not empty)");
    c->add_flag("--json", check.json, "An array of {effect, kind, text}");
    c->add_option("--ignore", check.ignore, "Finding kinds that do not count, separated by commas")
        ->delimiter(',')
        ->check(CLI::IsMember(kinds));
    c->footer(
        "Finds wave forms other than 0 (a sine on an OPL2 without 0x01 = 0x20), the write\n"
        "0xBD = 0xC0 of every play (shared by all channels: tremolo and vibrato depth,\n"
        "rhythm mode), effects that cannot sound, effects that never end by themselves,\n"
        "values outside the controls' ranges, and effects on the same channel.\n"
        "Kinds: wave-form, rhythm-register, cannot-sound, never-ends, out-of-range,\n"
        "shared-channel. Exit status: 0 no findings, 1 findings (or a bank that cannot be\n"
        "read), 2 usage.");
    registerCommand(c, [checkN] {
        check.effectGiven = checkN->count() > 0;
        return runCheck(check);
    });

    static CheckOptions info;
    CLI::App* i = app.add_subcommand("info", "Describe each effect: note, envelope times, length, peak and loudness");
    i->add_option("BANK", info.bank, "The bank file (.SFX)")->required();
    CLI::Option* infoN =
        i->add_option("N", info.effect, "Effect number 0 to 25 (default: every effect that is not empty)");
    i->add_flag("--json", info.json, "An array of objects, one per effect");
    addJobsOption(i, &info.jobs);
    i->footer(
        "The note is the carrier's frequency: F-number * 49716 / 2^(20 - block) times the\n"
        "multiplier's factor, with the nearest equal-tempered note (A4 = 440 Hz). The times\n"
        "of attack, decay and release come from the chip's envelope rate tables; the length,\n"
        "peak and EBU R128 loudness are measured on a render as 'wav' makes it.");
    registerCommand(i, [infoN] {
        info.effectGiven = infoN->count() > 0;
        return runInfo(info);
    });
}
