// sfxtool generate, mutate, random and match: new effects put into a slot
// of a bank.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>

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

// Writes the effect and reports it: the heading, the fields, the sound.
int finish(const std::string& command, const SlotOptions& o, int n, OpenedBank& bank, const EffectRecord& r,
           const std::string& what) {
    const bool created = bank.created;
    if (!storeEffect(command, bank, n, r)) return 1;
    std::printf("effect %d of %s%s: %s\n", n, o.bank.c_str(), created ? " (a new bank)" : "", what.c_str());
    printFields(r);
    printFeatures(r);
    return 0;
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
    std::string category, wav;
    bool list = false;
    // Which arguments were given, even as '' (a wrong number, a file that
    // cannot be written).
    CLI::Option *bankOption = nullptr, *effectOption = nullptr, *wavOption = nullptr;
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
    int n;
    OpenedBank bank;
    if (int status = prepare("generate", o, &n, &bank); status >= 0) return status;
    EffectRecord r = generatedForSlot(*recipe, o.seed, bank.bank[n]);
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
    return finish("generate", o, n, bank, r, std::string(recipe->name) + ", seed " + std::to_string(o.seed));
}

// -------------------------------------------------------- mutate, random

struct MutateOptions : SlotOptions {
    double amount = 0.1;
    std::string to;
    CLI::Option* toOption = nullptr;
    bool random = false;  // sfxtool random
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
    EffectRecord r = variedEffect(bank.bank[n], o.random, o.amount, locked, o.seed);
    char what[160];
    if (o.random)
        std::snprintf(what, sizeof what, "random, seed %llu", static_cast<unsigned long long>(o.seed));
    else
        std::snprintf(what, sizeof what, "effect %d mutated by %g, seed %llu", n, o.amount,
                      static_cast<unsigned long long>(o.seed));
    return finish(command, o, target, bank, r, what);
}

// ----------------------------------------------------------------- match

struct MatchOptions : SlotOptions {
    std::string target;
    double budget = 30;
    std::string emulator = kDefaultEmulator;
    int threads = 0;
    long candidates = 0;
};

int runMatch(MatchOptions& o) {
    AudioClip clip;
    std::string error;
    if (!readAudioFile(o.target, &clip, &error)) {
        say("match", "cannot read " + o.target + ": " + error);
        return 1;
    }
    if (clip.rateHz < 8000 || clip.rateHz > 192000) {
        say("match",
            "cannot use " + o.target + ": its rate of " + std::to_string(clip.rateHz) + " Hz is not 8000 to 192000 Hz");
        return 1;
    }
    int n;
    OpenedBank bank;
    if (int status = prepare("match", o, &n, &bank); status >= 0) return status;
    int16_t channel = bank.bank[n].channel;
    if (channel < 0 || channel > 8) channel = 0;

    MonoSound recording{clip.rateHz, std::move(clip.mono)};
    MatchSettings settings;
    settings.budgetSeconds = o.budget;
    settings.emulator = o.emulator;
    settings.seed = o.seed;
    settings.threads = o.threads;
    settings.mostCandidates = o.candidates;
    const bool terminal = isatty(STDERR_FILENO) == 1;
    if (terminal)
        settings.progress = [&](const MatchProgress& p) {
            std::fprintf(stderr, "\r\033[Ksfxtool match: %.1f of %g s, %ld candidates, best distance %.2f", p.seconds,
                         o.budget, p.evaluated, p.distance);
            std::fflush(stderr);
        };
    MatchResult result;
    bool ok = matchRecording(recording, channel, settings, &result, &error);
    if (terminal) std::fputs("\r\033[K", stderr);
    if (!ok) {
        say("match", "cannot match " + o.target + ": " + error);
        return 1;
    }
    char what[256];
    std::snprintf(what, sizeof what,
                  "nearest to %s, distance %.2f dB (%ld candidates in %.1f s on %d thread%s, %s, seed %llu)",
                  o.target.c_str(), result.distance, result.evaluated, result.seconds, result.threads,
                  result.threads == 1 ? "" : "s", o.emulator.c_str(), static_cast<unsigned long long>(o.seed));
    return finish("match", o, n, bank, result.best, what);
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
    m->add_option("--lock", mutate.locks, "Fields that must not change, as FIELD,FIELD,... (names as in sfxtool show)");
    mutate.toOption = m->add_option("--to", mutate.to, "Write the result into effect M, leaving N as it was");
    m->footer("The channel is where a game plays the effect, not part of its sound: mutate never changes it.");
    registerCommand(m, [] { return runMutate(mutate); });

    static MutateOptions random;
    random.random = true;
    CLI::App* r = app.add_subcommand("random", "Draw every field of an effect of a bank anew, at random");
    addSlotArguments(r, random, true);
    r->add_option("--lock", random.locks, "Fields that keep their values, as FIELD,FIELD,...");
    r->footer("A draw that could not sound at all (no operator that is heard starts its note) is drawn again.");
    registerCommand(r, [] { return runMutate(random); });

    static MatchOptions match;
    CLI::App* a = app.add_subcommand("match", "Search for the effect that sounds nearest to a recording");
    a->add_option("TARGET", match.target, "The recording (WAV, or any file libsndfile reads)")->required();
    addSlotArguments(a, match, true);
    a->add_option("--seconds", match.budget, "How long to search (default 30)")
        ->check(numberValidator(0, 86400, "budget", "seconds"));
    a->add_option("--emulator", match.emulator, "The OPL2 emulator: nuked (default), mame or woody")
        ->check(CLI::IsMember({"nuked", "mame", "woody"}));
    a->add_option("--jobs,--threads", match.threads, "Candidates rendered at once (default: one for each core)")
        ->check(CLI::Range(0, 1024));
    a->add_option("--candidates", match.candidates, "Stop after this many candidates, even within the budget")
        ->check(CLI::Range(0L, 1000000000L));
    a->footer(
        "The distance is the mean difference in dB of the log-mel spectra (40 bands, every 10 ms) and of the\n"
        "amplitude envelope, each sound measured from its own loudest moment, plus 1 dB a semitone between\n"
        "the pitches when the recording is a tone. The effect keeps the slot's channel. mame and woody keep\n"
        "the state of every chip in shared variables and render each candidate in a worker process.");
    registerCommand(a, [] { return runMatch(match); });
}
