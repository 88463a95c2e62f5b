#include "tools/sfxtool/design/match.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <system_error>
#include <new>
#include <thread>
#include <vector>

#include "opl/opl_emulator.h"
#include "host/parallel_work.h"
#include "tools/sfxtool/design/design_adapters.h"
#include "tools/sfxtool/design/design_random.h"
#include "tools/sfxtool/design/distance.h"
#include "tools/sfxtool/design/features.h"
#include "tools/sfxtool/design/field_ranges.h"
#include "bank/play_writes.h"
#include "tools/sfxtool/design/recipes.h"
#include "tools/sfxtool/design/variation.h"

namespace {
using Clock = std::chrono::steady_clock;
constexpr double kOpening_s = 0.25;
constexpr int kEnvelopeChoices = 24;

// The target, prepared once; each worker compares with it.
struct Target {
    MonoSound sound;
    SoundPrint print;
    double seconds;
    double pitch_hz;
    // Envelopes (attack, decay, sustain, release) whose shape, as the rate
    // tables give it, lies nearest to the target's, best first.
    std::vector<std::array<int16_t, 4>> envelopes;
};

// The level in dB (below full) that an operator's envelope has t ms after
// key-on, drawn from its phases: the attack as a straight rise in
// amplitude, the decay and the release as straight falls in dB.
double envelopeLevelDb(const EnvelopeTimes& e, double t) {
    if (t < e.attack_ms) return 20 * std::log10(std::max(1e-4, t / e.attack_ms));
    t -= e.attack_ms;
    if (t < e.decay_ms) return -e.sustain_db * t / e.decay_ms;
    t -= e.decay_ms;
    if (t < e.release_ms) return -e.sustain_db - (kEnvelopeRangeDb - e.sustain_db) * t / e.release_ms;
    return -kEnvelopeRangeDb;
}

// Every envelope of an operator at the target's pitch compared, without a
// render, with the target's amplitude envelope (each from its own peak);
// the nearest `keep` of them.
std::vector<std::array<int16_t, 4>> nearestEnvelopes(const SoundPrint& print, double pitch_hz, int keep) {
    EffectRecord tuned{};
    tuned.carMultiplier = 1;
    tuned = tunedTo(tuned, pitch_hz > 0 ? pitch_hz : 440);
    std::vector<std::pair<double, std::array<int16_t, 4>>> all;
    std::vector<double> level(static_cast<size_t>(print.frames));
    for (int a = 1; a <= 15; ++a)
        for (int d = 0; d <= 15; ++d)
            for (int s = 0; s <= 15; ++s)
                for (int r = 0; r <= 15; ++r) {
                    if (s == 0 && d > 0) continue;  // the decay has nothing to do: one of them stands for all
                    EnvelopeTimes e = envelopeTimes({a, d, s, r, tuned.octave, tuned.frequencyNumber, false, false});
                    double peak = -1e9;
                    for (int t = 0; t < print.frames; ++t) {
                        level[size_t(t)] = envelopeLevelDb(e, (t + 0.5) * 1000 * kPrintHop_s);
                        peak = std::max(peak, level[size_t(t)]);
                    }
                    double error = 0;
                    for (int t = 0; t < print.frames; ++t)
                        error +=
                            std::fabs(std::max(kPrintFloorDb, level[size_t(t)] - peak) - print.envelope[size_t(t)]);
                    all.push_back({error, {int16_t(a), int16_t(d), int16_t(s), int16_t(r)}});
                }
    const size_t n = std::min(all.size(), static_cast<size_t>(keep));
    std::partial_sort(all.begin(), all.begin() + static_cast<long>(n), all.end(),
                      [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<std::array<int16_t, 4>> best;
    for (size_t i = 0; i < n; ++i) best.push_back(all[i].second);
    return best;
}

// A candidate's distance to the target, and its distance over the
// opening (the first quarter of the target, at least 0.25 s).
struct Scored {
    double distance = 1e300;
    double opening = 1e300;
    EffectRecord record{};
};

class Evaluator {
public:
    // With a renderer, the renders are its (a search thread's); without, they
    // are made on the calling thread.
    Evaluator(const Target& t, const std::string& e, SearchRenderer* r = nullptr)
        : target(t),
          emulator(e),
          renderer(r),
          maker(t.sound.rateHz),
          openingSeconds(std::min(t.seconds, std::max(kOpening_s, t.seconds / 4))),
          openingFrames(std::min(t.print.frames,
                                 maker.framesFor(static_cast<size_t>(std::lround(openingSeconds * t.sound.rateHz))))) {}

    // With a limit, a long target is first compared over its opening
    // alone, and a candidate whose opening is further from it than that
    // goes no further (its distance stays 1e300): a near candidate starts
    // near, and most of the time of a long render goes to its tail.
    Scored score(const EffectRecord& r, double openingLimit = 1e300) {
        Scored s;
        s.record = r;
        EffectSound sound;
        if (openingLimit < 1e300 && openingSeconds < target.seconds) {
            if (!render(r, openingSeconds, &sound)) return s;
            s.opening = soundDistance(target.print, maker.print(monoOf(sound).samples, openingFrames), openingFrames);
            if (s.opening > openingLimit) return s;
        }
        if (!render(r, target.seconds, &sound)) return s;
        SoundPrint print = maker.print(monoOf(sound).samples, target.print.frames);
        s.distance = soundDistance(target.print, print);
        s.opening = soundDistance(target.print, print, openingFrames);
        return s;
    }

    // A renderer's worker has ended: no score can be trusted.
    bool failed() const { return rendererFailed; }

private:
    bool render(const EffectRecord& r, double seconds, EffectSound* sound) {
        if (!renderer) return renderRecord(r, emulator, target.sound.rateHz, seconds, sound);
        rendererFailed = rendererFailed || !renderer->render(recordWrites(r), target.sound.rateHz, seconds, sound);
        return !rendererFailed;
    }

    const Target& target;
    const std::string& emulator;
    SearchRenderer* renderer;
    bool rendererFailed = false;
    PrintMaker maker;
    double openingSeconds;
    int openingFrames;
};

bool prepareTarget(const MonoSound& recording, Target* t, bool search = true) {
    t->sound = trimmedRecording(recording);
    if (t->sound.samples.empty()) return false;
    PrintMaker maker(t->sound.rateHz);
    t->print = maker.print(t->sound.samples);
    t->seconds = static_cast<double>(t->sound.samples.size()) / t->sound.rateHz;
    const SoundFeatures features = measureFeatures(t->sound);
    t->pitch_hz = features.pitch_hz;
    t->print.tonal = features.flatness < kTonalFlatness;
    if (search) t->envelopes = nearestEnvelopes(t->print, t->pitch_hz, kEnvelopeChoices);
    return true;
}

// What the search shares between its workers: the best candidates found,
// best first, and the count of renders.
constexpr int kElite = 24;
// After this many candidates without the best getting kProgress nearer, the
// search starts afresh.
constexpr long kStall = 2000;
constexpr double kProgress = 0.01;
struct Shared {
    std::mutex lock;
    std::vector<Scored> elite;  // guarded by lock, as the two below
    Scored bestEver;            // the best of every start
    long sinceProgress = 0;     // candidates since the best last got 1% nearer
    std::atomic<long> evaluated{0};
    std::atomic<bool> failed{false};  // a renderer's worker has ended
    std::atomic<long> whole{0};       // rendered to the end, not left after the opening
    Clock::time_point deadline;
    long mostCandidates = 0;  // 0: no limit

    bool over() const {
        return failed.load() || Clock::now() >= deadline || (mostCandidates > 0 && evaluated.load() >= mostCandidates);
    }

    void offer(const Scored& s) {
        evaluated.fetch_add(1, std::memory_order_relaxed);
        if (s.distance < 1e300) whole.fetch_add(1, std::memory_order_relaxed);
        std::lock_guard<std::mutex> hold(lock);
        if (s.distance < bestEver.distance * (1 - kProgress)) {
            sinceProgress = 0;
        } else if (++sinceProgress >= kStall && !elite.empty()) {
            // The best have settled on one hill: the search starts again
            // from fresh points, keeping the best found.
            elite.clear();
            sinceProgress = 0;
        }
        if (s.distance < bestEver.distance) bestEver = s;
        if (static_cast<int>(elite.size()) == kElite && s.distance >= elite.back().distance) return;
        for (const auto& e : elite)
            if (e.record == s.record) return;
        auto at = std::upper_bound(elite.begin(), elite.end(), s.distance,
                                   [](double d, const Scored& e) { return d < e.distance; });
        elite.insert(at, s);
        if (static_cast<int>(elite.size()) > kElite) elite.pop_back();
    }
    // The opening distance beyond which a candidate is not worth a whole
    // render: none of the kept ones opened worse.
    double openingLimit() {
        std::lock_guard<std::mutex> hold(lock);
        if (static_cast<int>(elite.size()) < kElite) return 1e300;
        double worst = 0;
        for (const auto& e : elite) worst = std::max(worst, e.opening);
        return worst;
    }
    // One of the best, the better ones more often (the better of two
    // picked at random); false while there are none.
    bool pick(DesignRandom& random, EffectRecord* r) {
        std::lock_guard<std::mutex> hold(lock);
        if (elite.empty()) return false;
        const int n = static_cast<int>(elite.size());
        *r = elite[static_cast<size_t>(std::min(random.between(0, n - 1), random.between(0, n - 1)))].record;
        return true;
    }
    bool best(Scored* s) {
        std::lock_guard<std::mutex> hold(lock);
        if (bestEver.distance >= 1e300) return false;
        *s = bestEver;
        return true;
    }
};

// A fresh starting point: a recipe's effect or a random one, often tuned
// to the recording's pitch.
EffectRecord freshCandidate(DesignRandom& random, const Target& target, int16_t channel) {
    static const bool none[kFieldCount] = {};
    EffectRecord r;
    if (random.chance(0.5))
        r = drawRecipe(kRecipes[random.between(0, kRecipeCount - 1)], random.next());
    else
        r = randomRecord(EffectRecord{}, none, random.next());
    if (target.pitch_hz > 0 && random.chance(0.6)) r = tunedTo(r, target.pitch_hz);
    if (!target.envelopes.empty() && random.chance(0.6)) {
        // The carrier's envelope (and with both heard, often the
        // modulator's too) from those nearest to the target's.
        const auto& e = target.envelopes[static_cast<size_t>(random.between(0, int(target.envelopes.size()) - 1))];
        r.carAttack = e[0], r.carDecay = e[1], r.carSustain = e[2], r.carRelease = e[3];
        if (r.connection == 1 && random.chance(0.5))
            r.modAttack = e[0], r.modDecay = e[1], r.modSustain = e[2], r.modRelease = e[3];
    }
    r.channel = channel;
    return r;
}

// A neighbour of a candidate: a mutation of a random strength, one field
// set to any value, or the same pitch from another octave or multiplier.
EffectRecord neighbour(DesignRandom& random, const EffectRecord& from) {
    static const bool none[kFieldCount] = {};
    const double move = random.unit();
    EffectRecord r = from;
    if (move < 0.3) {
        int k = random.between(1, kFieldCount - 1);
        if (k >= kChannelField) ++k;  // not the channel
        effectField(r, k) = static_cast<int16_t>(random.between(0, fieldMaximum(k)));
        return r;
    }
    if (move < 0.4) {
        // Another carrier multiplier at the same pitch, the modulator
        // keeping its ratio to the carrier where it can.
        const double pitch = carrierHz(from);
        const double ratio = multiplierFactor(from.modMultiplier) / multiplierFactor(from.carMultiplier);
        r.carMultiplier = static_cast<int16_t>(random.between(0, 15));
        const double mod = ratio * multiplierFactor(r.carMultiplier);
        for (int m = 0; m <= 15; ++m)
            if (std::fabs(multiplierFactor(m) - mod) < std::fabs(multiplierFactor(r.modMultiplier) - mod))
                r.modMultiplier = static_cast<int16_t>(m);
        return tunedTo(r, pitch);
    }
    if (move < 0.5) {
        // The pitch moved by up to an octave, in fine or coarse steps.
        const double cents = random.chance(0.5) ? random.between(-30, 30) : 100.0 * random.between(-12, 12);
        return tunedTo(r, carrierHz(from) * std::pow(2.0, cents / 1200));
    }
    double amount = 0.02 * std::pow(15.0, random.unit());  // 0.02 to 0.3
    return mutateRecord(from, amount, none, random.next());
}

// Two candidates mixed: each field from one or the other.
EffectRecord crossed(DesignRandom& random, const EffectRecord& a, const EffectRecord& b) {
    EffectRecord r = a;
    for (int k = 1; k <= kFieldCount; ++k)
        if (random.chance(0.5)) effectField(r, k) = effectField(b, k);
    return r;
}

// Each worker starts from a few fresh points, then breeds from the best
// found by all: neighbours of one of them, mixtures of two, and now and
// then a fresh point, so that the search does not settle on one hill.
void work(int index, const Target& target, const MatchSettings& settings, int16_t channel, Shared* shared,
          SearchRenderer* renderer) {
    DesignRandom random(settings.seed * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(index) + 1);
    Evaluator evaluator(target, settings.emulator, renderer);
    auto offer = [&](const Scored& s) {
        if (evaluator.failed())
            shared->failed = true;
        else
            shared->offer(s);
    };
    for (int i = 0; i < 4 && !shared->over(); ++i) offer(evaluator.score(freshCandidate(random, target, channel)));
    while (!shared->over()) {
        EffectRecord parent, other, r;
        const double how = random.unit();
        if (how < 0.08 || !shared->pick(random, &parent)) {
            r = freshCandidate(random, target, channel);
        } else if (how < 0.18 && shared->pick(random, &other)) {
            r = crossed(random, parent, other);
        } else {
            r = neighbour(random, parent);
        }
        r.channel = channel;
        offer(evaluator.score(r, shared->openingLimit()));
    }
}
}  // namespace

EffectRecord loudestForm(EffectRecord r) {
    if (r.connection == 0) {
        r.carAttenuation = 0;
    } else {
        int least = std::min(r.modAttenuation, r.carAttenuation);
        r.modAttenuation = static_cast<int16_t>(r.modAttenuation - least);
        r.carAttenuation = static_cast<int16_t>(r.carAttenuation - least);
    }
    return r;
}

EffectRecord tunedTo(EffectRecord r, double hz) {
    for (int octave = 0; octave <= 7; ++octave) {
        double number = hz / operatorFrequencyHz(1, octave, r.carMultiplier);
        if (number <= 1023 || octave == 7) {
            r.octave = static_cast<int16_t>(octave);
            r.frequencyNumber = static_cast<int16_t>(std::clamp<long>(std::lround(number), 1, 1023));
            return r;
        }
    }
    return r;
}

double distanceToRecording(const MonoSound& recording, const EffectRecord& r, const std::string& emulator) {
    Target target;
    if (!prepareTarget(recording, &target, false)) return 0;
    return Evaluator(target, emulator).score(r).distance;
}

bool matchRecording(const MonoSound& recording, int16_t channel, const MatchSettings& settings, MatchResult* result,
                    std::string* error) {
    if (!createOplEmulator(settings.emulator, kOplNativeRateHz)) {
        *error = "unknown emulator '" + settings.emulator + "' (nuked, mame or woody)";
        return false;
    }
    Target target;
    if (!prepareTarget(recording, &target)) {
        *error = "it holds no sound";
        return false;
    }
    const auto start = Clock::now();
    Shared shared;
    shared.mostCandidates = settings.mostCandidates;
    shared.deadline = start + std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::duration<double>(std::max(0.0, settings.budgetSeconds)));
    const int threads = std::max(1, settings.threads > 0 ? settings.threads : availableCores());
    // Every renderer (with MAME and Woody a worker process) is started
    // before the threads.
    std::vector<std::unique_ptr<SearchRenderer>> renderers;
    for (int i = 0; i < threads; ++i) {
        renderers.push_back(std::make_unique<SearchRenderer>());
        if (!renderers.back()->start(settings.emulator, error)) return false;
    }
    // A thread that finds no memory ends the search, which says so; where
    // the system gives fewer threads, the ones there are search.
    std::atomic<bool> noMemory{false};
    auto search = [&](int i) {
        try {
            work(i, target, settings, channel, &shared, renderers[static_cast<size_t>(i)].get());
        } catch (const std::bad_alloc&) {
            noMemory = true;
            shared.failed = true;
        }
    };
    std::vector<std::thread> workers;
    try {
        for (int i = 0; i < threads; ++i) workers.emplace_back(search, i);
    } catch (const std::system_error& e) {
        if (workers.empty()) {
            *error = std::string("cannot start a thread: ") + e.code().message();
            return false;
        }
    }
    auto report = [&] {
        Scored best;
        if (settings.progress && shared.best(&best))
            settings.progress(
                {std::chrono::duration<double>(Clock::now() - start).count(), shared.evaluated.load(), best.distance});
    };
    // A look every 50 ms (a limit of candidates ends the search between two
    // of them), the progress every 250 ms.
    auto reported = start;
    while (!shared.over()) {
        std::this_thread::sleep_until(std::min(shared.deadline, Clock::now() + std::chrono::milliseconds(50)));
        if (Clock::now() - reported >= std::chrono::milliseconds(250)) {
            report();
            reported = Clock::now();
        }
    }
    for (auto& t : workers) t.join();
    renderers.clear();
    if (noMemory) {
        const int fewer = std::max(1, static_cast<int>(workers.size()) / 2);
        *error = "not enough memory for " + std::to_string(workers.size()) + " threads at once" +
                 (workers.size() > 1 ? ": try --jobs " + std::to_string(fewer) : "");
        return false;
    }
    if (shared.failed) {
        *error = "a worker process ended before its work was done";
        return false;
    }
    Evaluator evaluator(target, settings.emulator);
    Scored best;
    // Even the shortest budget leaves an answer.
    if (!shared.best(&best)) {
        DesignRandom random(settings.seed);
        shared.offer(evaluator.score(freshCandidate(random, target, channel)));
        shared.best(&best);
    }
    report();
    result->best = best.record;
    result->distance = best.distance;
    // The loudest form sounds the same unless the quiet one meets the
    // chip's floor sooner; it is taken when it is as near.
    Scored loud = evaluator.score(loudestForm(best.record));
    if (loud.distance <= best.distance * 1.02) {
        result->best = loud.record;
        result->distance = loud.distance;
    }
    result->evaluated = shared.evaluated.load();
    result->renderedWhole = shared.whole.load();
    result->seconds = std::chrono::duration<double>(Clock::now() - start).count();
    result->threads = threads;
    return true;
}
