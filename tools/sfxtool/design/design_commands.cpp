// sfxtool generate, mutate, random and match: new effects put into a slot
// of a bank.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "host/audio_file.h"
#include "opl/opl_emulator.h"
#include "tools/sfxtool/cli/commands.h"
#include "tools/sfxtool/cli/arguments.h"
#include "tools/sfxtool/cli/output.h"
#include "tools/sfxtool/design/design_adapters.h"
#include "tools/sfxtool/design/design_bank.h"
#include "tools/sfxtool/design/field_ranges.h"
#include "tools/sfxtool/design/match.h"
#include "tools/sfxtool/design/recipes.h"
#include "tools/sfxtool/design/slot_effects.h"
#include "tools/sfxtool/design/variation.h"

namespace {

// What every command of this file names: a bank, a slot, a seed, locks.
struct SlotOptions {
    std::string bank, effect;
    uint64_t seed = 0;
    CLI::Option* seedOption = nullptr;
    std::string locks;
};

// The slot number, the seed and the bank, checked and loaded; the exit
// status when the command cannot go on, else -1.
int prepare(const std::string& command, SlotOptions& o, int* n, OpenedBank* bank) {
    *n = effectArgument(command, o.effect);
    if (*n < 0) return 2;
    if (o.seedOption != nullptr && o.seedOption->count() == 0) o.seed = freshSeed();
    return openOrStartBank(o.bank, bank) ? -1 : 1;
}

// One effect a command made: the record, what it is, and with `before`
// the record it was made from (the fields that changed are marked).
struct Made {
    EffectRecord record;
    std::string what;
    std::optional<EffectRecord> before;
};

// Writes the effects into slots first, first + 1, ... (in one write) and
// reports each: the heading, the fields, the sound on the emulator.
int finish(const std::string& command, const SlotOptions& o, int first, OpenedBank& bank, const std::vector<Made>& made,
           const std::string& emulator = kDefaultEmulator) {
    const bool created = bank.created;
    std::vector<EffectRecord> records;
    for (const Made& m : made) records.push_back(m.record);
    if (!storeEffects(command, bank, first, records)) return 1;
    for (size_t i = 0; i < made.size(); ++i) {
        std::printf("effect %d of %s%s: %s\n", first + static_cast<int>(i), o.bank.c_str(),
                    created && i == 0 ? " (a new bank)" : "", made[i].what.c_str());
        printFields(made[i].record, made[i].before ? &*made[i].before : nullptr);
        printFeatures(made[i].record, emulator);
    }
    return 0;
}

// The first slot of `count` that a command writes: --to M when given, else
// N; -1 after a message when it is no slot or the slots run past 25.
int firstSlot(const std::string& command, int n, const std::string& to, const CLI::Option* toOption, int count,
              const char* countName) {
    int first = n;
    if (toOption != nullptr && toOption->count() > 0) {
        first = parseEffectNumber(to);
        if (first < 0) {
            say(command, "--to: the effect number must be 0 to 25, not '" + to + "'");
            return -1;
        }
    }
    if (first + count > kEffectCount) {
        say(command, std::string(countName) + " " + std::to_string(count) + " from slot " + std::to_string(first) +
                         " runs past slot 25");
        return -1;
    }
    return first;
}

// The slot's own channel for an effect put there: the channel is where the
// game plays the slot, not part of the sound.
EffectRecord onSlotChannel(EffectRecord r, const OpenedBank& bank, int slot) {
    const int16_t channel = bank.bank[slot].channel;
    if (channel >= 0 && channel <= 8) r.channel = channel;
    return r;
}

void addSlotArguments(CLI::App* c, SlotOptions& o, bool seed) {
    c->add_option("BANK", o.bank, "The bank file (.SFX); made with the start values when it does not exist")
        ->required();
    c->add_option("N", o.effect, "Effect number 0 to 25")->required();
    if (seed)
        o.seedOption =
            c->add_option("--seed", o.seed, "The seed (default: a fresh one, printed)")->check(seedValidator());
}

// ------------------------------------------------------------ generate

struct GenerateOptions : SlotOptions {
    std::string category, wav, to;
    int count = 1;
    bool list = false;
    // Which arguments were given, even as '' (a wrong number, a file that
    // cannot be written).
    CLI::Option *bankOption = nullptr, *effectOption = nullptr, *wavOption = nullptr, *toOption = nullptr;
};

int runGenerate(GenerateOptions& o) {
    if (o.list) {
        for (const Recipe& r : kRecipes) std::printf("%-10s %s\n", r.name, r.summary);
        return 0;
    }
    const Recipe* recipe = findRecipe(o.category);
    if (recipe == nullptr) {
        say("generate", "no category is called '" + o.category + "' (sfxtool generate --list names them)");
        return 2;
    }
    if (o.bankOption->count() == 0 || o.effectOption->count() == 0) {
        say("generate", "BANK and N are needed");
        return 2;
    }
    if (o.wavOption->count() > 0 && o.count > 1) {
        say("generate", "--wav takes one effect: leave out --count, or render the slots with sfxtool wav");
        return 2;
    }
    int n;
    OpenedBank bank;
    if (int status = prepare("generate", o, &n, &bank); status >= 0) return status;
    const int first = firstSlot("generate", n, o.to, o.toOption, o.count, "--count");
    if (first < 0) return 2;
    std::vector<Made> made;
    for (int i = 0; i < o.count; ++i) {
        // Seeds S, S + 1, ... (round from 2^64 - 1 to 0).
        const uint64_t seed = o.seed + static_cast<uint64_t>(i);
        made.push_back({generatedForSlot(*recipe, seed, bank.bank[first + i]),
                        std::string(recipe->name) + ", seed " + std::to_string(seed),
                        {}});
    }
    const EffectRecord& r = made.front().record;
    if (o.wavOption->count() > 0) {
        EffectSound sound;
        renderRecord(r, kDefaultEmulator, kOplNativeRateHz, 0, &sound);
        std::string bytes, error;
        if (!encodeWavMono16(sound.samples, sound.rateHz, &bytes, &error)) {
            say("generate", "cannot write " + o.wav + ": " + error);
            return 1;
        }
        if (!writeFileAtomically(o.wav, bytes)) return 1;
    }
    return finish("generate", o, first, bank, made);
}

// -------------------------------------------------------- mutate, random

struct MutateOptions : SlotOptions {
    double amount = 0.1;
    std::string to;
    CLI::Option* toOption = nullptr;
    bool random = false;  // sfxtool random
    bool wild = false;    // random: any value of every field
};

int runMutate(MutateOptions& o) {
    const std::string command = o.random ? "random" : "mutate";
    bool locked[kFieldCount] = {};
    std::string error;
    if (!parseFieldList(o.locks, locked, &error)) {
        say(command, "--lock: " + error);
        return 2;
    }
    int n;
    OpenedBank bank;
    if (int status = prepare(command, o, &n, &bank); status >= 0) return status;
    int target = n;
    if (o.toOption != nullptr && o.toOption->count() > 0) {
        target = parseEffectNumber(o.to);
        if (target < 0) {
            say(command, "--to: the effect number must be 0 to 25, not '" + o.to + "'");
            return 2;
        }
    }
    // The result stays within the fields' ranges, and a locked field stays
    // as it is: a locked field outside its range cannot be both.
    const std::string stuck = lockedOutOfRange(bank.bank[n], locked);
    if (!stuck.empty()) {
        say(command, "effect " + std::to_string(n) + " of " + o.bank + ": " + stuck);
        return 1;
    }
    const EffectRecord from = clampedRecord(bank.bank[n]);
    EffectRecord r = variedEffect(bank.bank[n], o.random, o.amount, locked, o.seed, o.wild);
    char what[160];
    if (o.random)
        std::snprintf(what, sizeof what, "random%s, seed %llu", o.wild ? " (wild)" : "",
                      static_cast<unsigned long long>(o.seed));
    else
        std::snprintf(what, sizeof what, "effect %d mutated by %g, seed %llu", n, o.amount,
                      static_cast<unsigned long long>(o.seed));
    return finish(command, o, target, bank, {{r, what, from}});
}

// ----------------------------------------------------------------- match

struct MatchOptions : SlotOptions {
    std::string target, to;
    double budget = 30;
    std::string emulator = kDefaultEmulator;
    int threads = 0;
    long candidates = 0;
    int keep = 1;
    bool waveForms = false;
    CLI::Option *budgetOption = nullptr, *toOption = nullptr;
};

std::string ordinal(int n) {
    const char* suffix = n % 100 >= 11 && n % 100 <= 13 ? "th"
                         : n % 10 == 1                  ? "st"
                         : n % 10 == 2                  ? "nd"
                         : n % 10 == 3                  ? "rd"
                                                        : "th";
    return std::to_string(n) + suffix;
}

int runMatch(MatchOptions& o) {
    const auto started = std::chrono::steady_clock::now();
    ComparedRecording recording;
    int rateHz = 0;
    std::string error;
    if (!readComparedPart(o.target, &recording, &rateHz, &error)) {
        say("match", "cannot read " + o.target + ": " + error);
        return 1;
    }
    if (rateHz < 8000 || rateHz > 192000) {
        say("match",
            "cannot use " + o.target + ": its rate of " + std::to_string(rateHz) + " Hz is not 8000 to 192000 Hz");
        return 1;
    }
    int n;
    OpenedBank bank;
    if (int status = prepare("match", o, &n, &bank); status >= 0) return status;
    const int first = firstSlot("match", n, o.to, o.toOption, o.keep, "--keep");
    if (first < 0) return 2;
    if (recording.cut) {
        char text[64];
        std::snprintf(text, sizeof text, "%.1f s", recording.soundSeconds);
        say("match", o.target + " sounds for " + text + ": the first " + std::to_string(int(kMostComparedSeconds)) +
                         " s of its sound are compared (an effect's render lasts at most that)");
    }

    MatchSettings settings;
    settings.started = started;
    // A limit of candidates alone is the same search on any machine: the
    // time then counts only when it is given too.
    const bool timed = o.budgetOption->count() > 0 || o.candidates == 0;
    settings.budgetSeconds = timed ? o.budget : std::numeric_limits<double>::infinity();
    settings.emulator = o.emulator;
    settings.seed = o.seed;
    settings.threads = o.threads;
    settings.mostCandidates = o.candidates;
    settings.keep = o.keep;
    settings.waveForms = o.waveForms;
    const bool terminal = isatty(STDERR_FILENO) == 1;
    if (terminal)
        settings.progress = [&](const MatchProgress& p) {
            if (timed)
                std::fprintf(stderr, "\r\033[Ksfxtool match: %.1f of %g s, %ld candidates, best distance %.2f",
                             p.seconds, o.budget, p.evaluated, p.distance);
            else
                std::fprintf(stderr, "\r\033[Ksfxtool match: %.1f s, %ld of %ld candidates, best distance %.2f",
                             p.seconds, p.evaluated, o.candidates, p.distance);
            std::fflush(stderr);
        };
    MatchResult result;
    bool ok = matchRecording(recording, 0, settings, &result, &error);
    if (terminal) std::fputs("\r\033[K", stderr);
    if (!ok) {
        say("match", "cannot match " + o.target + ": " + error);
        return 1;
    }
    if (static_cast<int>(result.kept.size()) < o.keep)
        say("match", "only " + std::to_string(result.kept.size()) + " distinct effects were found; slots " +
                         std::to_string(first) + " to " + std::to_string(first + int(result.kept.size()) - 1) +
                         " are written");
    std::vector<Made> made;
    for (size_t i = 0; i < result.kept.size(); ++i) {
        const int slot = first + static_cast<int>(i);
        EffectRecord r = onSlotChannel(result.kept[i].record, bank, slot);
        char what[400];
        if (i == 0)
            std::snprintf(
                what, sizeof what,
                "nearest to %s, distance %.2f dB (%ld candidates in %.1f s on %d thread%s, %s, seed %llu%s)",
                o.target.c_str(), result.kept[i].distance, result.evaluated, result.seconds, result.threads,
                result.threads == 1 ? "" : "s", o.emulator.c_str(), static_cast<unsigned long long>(o.seed),
                timed ? ("; --candidates " + std::to_string(result.evaluated) + " gives it again").c_str() : "");
        else
            std::snprintf(what, sizeof what, "%s nearest to %s, distance %.2f dB", ordinal(int(i) + 1).c_str(),
                          o.target.c_str(), result.kept[i].distance);
        made.push_back({r, what, {}});
    }
    int status = finish("match", o, first, bank, made, o.emulator);
    if (status == 0)
        for (size_t i = 0; i < made.size(); ++i) {
            const std::string difference = plainOpl2Difference(made[i].record);
            if (!difference.empty()) say("match", "effect " + std::to_string(first + int(i)) + ": " + difference);
        }
    return status;
}

}  // namespace

void addDesignCommands(CLI::App& app) {
    static GenerateOptions generate;
    CLI::App* g = app.add_subcommand("generate", "Put a new effect of a category into a slot of a bank");
    g->add_option("CATEGORY", generate.category, "pickup, laser, explosion, ... (see --list)");
    generate.bankOption =
        g->add_option("BANK", generate.bank, "The bank file (.SFX); made with the start values when it does not exist");
    generate.effectOption = g->add_option("N", generate.effect, "Effect number 0 to 25");
    generate.seedOption =
        g->add_option("--seed", generate.seed, "The seed (default: a fresh one, printed)")->check(seedValidator());
    generate.wavOption = g->add_option("--wav", generate.wav, "Also render the effect to this WAV file");
    g->add_option("--count", generate.count, "Fill K slots, from N (or M) on, with the seeds S, S + 1, ...")
        ->check(CLI::Range(1, kEffectCount));
    generate.toOption = g->add_option("--to", generate.to, "The first slot written (default: N)");
    g->add_flag("--list", generate.list, "List the categories, one a line");
    g->footer(
        "The same category and seed give the same effect. The effect's fields are printed, with the length,\n"
        "pitch, attack time, brightness (spectral centroid) and noisiness (spectral flatness) of its sound.");
    registerCommand(g, [] {
        if (!generate.list && generate.category.empty()) {
            say("generate", "CATEGORY, BANK and N are needed (or --list)");
            return 2;
        }
        return runGenerate(generate);
    });

    static MutateOptions mutate;
    CLI::App* m = app.add_subcommand("mutate", "Change an effect of a bank a little, at random");
    addSlotArguments(m, mutate, true);
    m->add_option("--amount", mutate.amount, "How much, 0 to 1 (default 0.1): how many fields change, and how far")
        ->check(numberValidator(0, 1, "amount"));
    m->add_option("--lock", mutate.locks,
                  "Fields that must not change, as FIELD,FIELD,... (names as in sfxtool show; pitch: octave, "
                  "frequencyNumber and carMultiplier)");
    mutate.toOption = m->add_option("--to", mutate.to, "Write the result into effect M, leaving N as it was");
    m->footer("The channel is where a game plays the effect, not part of its sound: mutate never changes it.");
    registerCommand(m, [] { return runMutate(mutate); });

    static MutateOptions random;
    random.random = true;
    CLI::App* r = app.add_subcommand("random", "Draw every field of an effect of a bank anew, at random");
    addSlotArguments(r, random, true);
    r->add_option("--lock", random.locks,
                  "Fields that keep their values, as FIELD,FIELD,... (pitch: octave, "
                  "frequencyNumber and carMultiplier)");
    r->add_flag("--wild", random.wild, "Any value of every field, the channel and the wave forms too");
    r->footer(
        "Without --wild the fields are drawn from ranges that give an effect of less than 3 s at a usable level\n"
        "(its loudest moment within 12 dB of the chip's loudest note), with sine wave forms (as an OPL2 plays\n"
        "them) and the slot's channel. A draw that could not sound at all is drawn again.");
    registerCommand(r, [] { return runMutate(random); });

    static MatchOptions match;
    CLI::App* a = app.add_subcommand("match", "Search for the effect that sounds nearest to a recording");
    a->add_option("TARGET", match.target, "The recording (WAV, or any file libsndfile reads)")->required();
    addSlotArguments(a, match, true);
    match.budgetOption =
        a->add_option("--seconds", match.budget,
                      "How long to search, setup included (default 30; with --candidates alone, no limit). The "
                      "result is what that time allowed, so it may differ from run to run")
            ->check(numberValidator(0, 86400, "budget", "seconds"));
    a->add_option("--emulator", match.emulator, "The OPL2 emulator: nuked (default), mame or woody")
        ->check(CLI::IsMember({"nuked", "mame", "woody"}));
    a->add_option("--jobs,--threads", match.threads, "Candidates rendered at once (default: one for each core)")
        ->check(CLI::Range(0, 1024));
    a->add_option("--candidates", match.candidates,
                  "Stop after this many candidates: the same seed then gives the same effect on any machine and "
                  "for any --jobs")
        ->check(CLI::Range(0L, 1000000000L));
    a->add_option("--keep", match.keep, "Write the K nearest distinct effects, into slots N (or M), N + 1, ...")
        ->check(CLI::Range(1, kEffectCount));
    match.toOption = a->add_option("--to", match.to, "The first slot written (default: N)");
    a->add_flag("--wave-forms", match.waveForms,
                "Let the search use wave forms 1 to 3 (a plain OPL2 plays them as sines unless 0x01 = 0x20 was "
                "written first, which the editor never does)");
    a->footer(
        "The recording is taken as if its loudest 10 ms were the chip's loudest note (-21 dBFS RMS); each\n"
        "candidate is compared at its own level, frame by frame over 10 ms: 40 log-mel bands and the level,\n"
        "in dB, half each, plus 1 dB a semitone between the pitches when the recording is a tone. After the\n"
        "recording's sound, 0.5 s of what follows (silence) is compared too, so that an effect that sounds on\n"
        "is further; at most the first 10 s of a recording's sound are compared. Each effect keeps its slot's\n"
        "channel. mame and woody keep the state of every chip in shared variables and render each candidate in\n"
        "a worker process.");
    registerCommand(a, [] { return runMatch(match); });
}
