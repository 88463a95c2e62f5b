#include "tools/sfxtool/design/match.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "host/parallel_work.h"
#include "bank/play_writes.h"
#include "opl/opl_emulator.h"
#include "tools/sfxtool/design/design_adapters.h"
#include "tools/sfxtool/design/design_random.h"
#include "tools/sfxtool/design/distance.h"
#include "tools/sfxtool/design/features.h"
#include "tools/sfxtool/design/field_ranges.h"
#include "tools/sfxtool/design/recipes.h"
#include "tools/sfxtool/design/variation.h"

namespace {
using Clock = std::chrono::steady_clock;
constexpr double kOpening_s = 0.25;
constexpr int kEnvelopeChoices = 24;
// The envelopes are compared with the target's over at most this many of
// its frames (every k-th of a longer one), so that a long recording does
// not make the setup long.
constexpr int kEnvelopeFrames = 250;
constexpr int kModWaveFormField = 22, kCarWaveFormField = 23;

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
    const int step = (print.frames + kEnvelopeFrames - 1) / kEnvelopeFrames;
    std::vector<int> frames;
    for (int t = 0; t < print.frames; t += std::max(1, step)) frames.push_back(t);
    std::vector<double> level(frames.size());
    for (int a = 1; a <= 15; ++a)
        for (int d = 0; d <= 15; ++d)
            for (int s = 0; s <= 15; ++s)
                for (int r = 0; r <= 15; ++r) {
                    if (s == 0 && d > 0) continue;  // the decay has nothing to do: one of them stands for all
                    EnvelopeTimes e = envelopeTimes({a, d, s, r, tuned.octave, tuned.frequencyNumber, false, false});
                    double peak = -1e9;
                    for (size_t i = 0; i < frames.size(); ++i) {
                        level[i] = envelopeLevelDb(e, (frames[i] + 0.5) * 1000 * kPrintHop_s);
                        peak = std::max(peak, level[i]);
                    }
                    double error = 0;
                    for (size_t i = 0; i < frames.size(); ++i)
                        error += std::fabs(std::max(kPrintFloorDb, level[i] - peak) -
                                           print.envelope[static_cast<size_t>(frames[i])]);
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
            s.opening = soundDistance(
                target.print, maker.print(monoOf(sound).samples, openingFrames, &target.print), openingFrames);
            if (s.opening > openingLimit) return s;
        }
        if (!render(r, target.seconds, &sound)) return s;
        SoundPrint print = maker.print(monoOf(sound).samples, target.print.frames, &target.print);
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

bool prepareTarget(const ComparedRecording& recording, Target* t, bool search = true) {
    t->sound = recording.sound;
    if (recording.soundSamples == 0 || t->sound.samples.empty()) return false;
    PrintMaker maker(t->sound.rateHz);
    t->print = targetPrint(maker, t->sound.samples, recording.soundSamples);
    t->seconds = static_cast<double>(t->sound.samples.size()) / t->sound.rateHz;
    MonoSound heard{t->sound.rateHz, std::vector<float>(t->sound.samples.begin(),
                                                        t->sound.samples.begin() +
                                                            static_cast<long>(recording.soundSamples))};
    const SoundFeatures features = measureFeatures(heard);
    t->pitch_hz = features.pitch_hz;
    t->print.tonal = features.flatness < kTonalFlatness;
    if (search) t->envelopes = nearestEnvelopes(t->print, t->pitch_hz, kEnvelopeChoices);
    return true;
}

// The fields no candidate changes: the channel (where the effect plays,
// set by the slot), and the wave forms unless they may be used.
struct Fixed {
    bool field[kFieldCount] = {};
    explicit Fixed(bool waveForms) {
        field[kChannelField - 1] = true;
        field[kModWaveFormField - 1] = field[kCarWaveFormField - 1] = !waveForms;
    }
};

// A fresh starting point: a recipe's effect or a random one, often tuned
// to the recording's pitch.
EffectRecord freshCandidate(DesignRandom& random, const Target& target, int16_t channel, const Fixed& fixed) {
    EffectRecord r;
    if (random.chance(0.5))
        r = drawRecipe(kRecipes[random.between(0, kRecipeCount - 1)], random.next());
    else
        r = randomRecord(EffectRecord{}, fixed.field, random.next());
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
EffectRecord neighbour(DesignRandom& random, const EffectRecord& from, const Fixed& fixed) {
    const double move = random.unit();
    EffectRecord r = from;
    if (move < 0.3) {
        std::vector<int> open;
        for (int k = 1; k <= kFieldCount; ++k)
            if (!fixed.field[k - 1]) open.push_back(k);
        const int k = open[static_cast<size_t>(random.between(0, static_cast<int>(open.size()) - 1))];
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
    return mutateRecord(from, amount, fixed.field, random.next());
}

// Two candidates mixed: each field from one or the other.
EffectRecord crossed(DesignRandom& random, const EffectRecord& a, const EffectRecord& b) {
    EffectRecord r = a;
    for (int k = 1; k <= kFieldCount; ++k)
        if (random.chance(0.5)) effectField(r, k) = effectField(b, k);
    return r;
}

// The search goes in rounds of kRound candidates. Candidate i is made from
// its own random numbers (from the seed and i alone) and from what the
// rounds before its own have found; the threads share out the candidates of
// a round, and what they found is taken in the order of the candidates once
// the round is done. So the result depends on the seed and the number of
// candidates, never on the threads or their timing.
constexpr int kRound = 48;
// The best candidates kept to breed from, best first.
constexpr int kElite = 24;
// After this many candidates without the best getting kProgress nearer, the
// search starts afresh (keeping the best found).
constexpr long kStall = 2000;
constexpr double kProgress = 0.01;

uint64_t candidateSeed(uint64_t seed, long index) {
    // splitmix64 of the seed and the index: nearby indices give unrelated
    // streams.
    uint64_t z = seed + 0x9E3779B97F4A7C15ull * (static_cast<uint64_t>(index) + 1);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

class Search {
public:
    Search(const Target& t, const MatchSettings& s, int16_t c, int threadCount)
        : target(t), settings(s), channel(c), fixed(s.waveForms), threads(threadCount) {
        deadline = settings.budgetSeconds >= 1e9 || !std::isfinite(settings.budgetSeconds)
                       ? Clock::time_point::max()
                       : settings.started + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                                                std::max(0.0, settings.budgetSeconds)));
        keep = std::max(1, settings.keep);
        startRound();
    }

    // One search thread: the candidates of each round it can take, until
    // the search is over.
    void work(SearchRenderer* renderer) {
        Evaluator evaluator(target, settings.emulator, renderer);
        std::unique_lock<std::mutex> hold(lock);
        for (;;) {
            const long round = rounds;
            hold.unlock();
            for (;;) {
                // The first candidate is always made: even no time leaves an answer.
                if (next.load() > 0 && stopNow()) break;
                const long i = next.fetch_add(1);
                if (i >= roundEnd) break;
                Scored s = evaluator.score(make(i), openingLimit);
                if (evaluator.failed()) failed = true;
                results[static_cast<size_t>(i - roundStart)] = s;
                done.fetch_add(1);
            }
            hold.lock();
            if (++arrived == threads) {
                arrived = 0;
                endRound();
                ++rounds;
                changed.notify_all();
            } else {
                changed.wait(hold, [&] { return rounds != round; });
            }
            if (finished) return;
        }
    }

    // Waits for the end, calling report about every 250 ms.
    void waitForEnd(const std::function<void()>& report) {
        std::unique_lock<std::mutex> hold(lock);
        while (!finished) {
            changed.wait_for(hold, std::chrono::milliseconds(250));
            if (finished) break;
            hold.unlock();
            report();
            hold.lock();
        }
    }

    bool hasFailed() const { return failed.load(); }
    long evaluated() const { return done.load(); }
    long renderedWhole() const { return whole; }
    // The best so far (false while there is none).
    bool best(Scored* s) {
        std::lock_guard<std::mutex> hold(bestLock);
        if (kept.empty()) return false;
        *s = kept.front();
        return true;
    }
    const std::vector<Scored>& nearest() const { return kept; }

private:
    bool stopNow() const {
        return failed.load() || Clock::now() >= deadline ||
               (settings.mostCandidates > 0 && next.load() >= settings.mostCandidates);
    }

    // Candidate i, from its own random numbers and the round's parents.
    EffectRecord make(long i) {
        if (i == roundStart && loudTry) return *loudTry;
        DesignRandom random(candidateSeed(settings.seed, i));
        const size_t n = parents.size();
        auto pick = [&] {
            // One of the best, the better ones more often (the better of
            // two picked at random).
            const int last = static_cast<int>(n) - 1;
            return parents[static_cast<size_t>(std::min(random.between(0, last), random.between(0, last)))];
        };
        EffectRecord r;
        const double how = random.unit();
        if (how < 0.08 || n == 0)
            r = freshCandidate(random, target, channel, fixed);
        else if (how < 0.18)
            r = crossed(random, pick(), pick());
        else
            r = neighbour(random, pick(), fixed);
        r.channel = channel;
        return r;
    }

    void startRound() {
        roundStart = roundEnd;
        roundEnd = roundStart + kRound;
        if (settings.mostCandidates > 0) roundEnd = std::min(roundEnd, settings.mostCandidates);
        parents.clear();
        for (const Scored& e : elite) parents.push_back(e.record);
        // The opening beyond which a candidate is not worth a whole
        // render: none of the kept ones opened worse.
        openingLimit = 1e300;
        if (static_cast<int>(elite.size()) == kElite) {
            openingLimit = 0;
            for (const Scored& e : elite) openingLimit = std::max(openingLimit, e.opening);
        }
        // The loudest form of a new best is tried first.
        loudTry.reset();
        if (!kept.empty() && !(kept.front().record == loudTriedFor)) {
            loudTriedFor = kept.front().record;
            EffectRecord loud = loudestForm(loudTriedFor);
            if (!(loud == loudTriedFor)) loudTry = loud;
        }
        results.assign(static_cast<size_t>(std::max(0L, roundEnd - roundStart)), Scored{});
        next = roundStart;
    }

    // The round's candidates taken in their order; then the next round, or
    // the end.
    void endRound() {
        const long taken = std::min(next.load(), roundEnd) - roundStart;
        for (long i = 0; i < taken; ++i) offer(results[static_cast<size_t>(i)]);
        merged = roundStart + taken;
        if (failed || taken < roundEnd - roundStart || stopNow() || roundEnd <= roundStart) {
            finished = true;
            return;
        }
        startRound();
    }

    void offer(const Scored& s) {
        if (s.distance < 1e300) ++whole;
        const double bestDistance = kept.empty() ? 1e300 : kept.front().distance;
        if (s.distance < bestDistance * (1 - kProgress)) {
            sinceProgress = 0;
        } else if (++sinceProgress >= kStall && !elite.empty()) {
            // The best have settled on one hill: the search starts again
            // from fresh points, keeping the best found.
            elite.clear();
            sinceProgress = 0;
        }
        if (s.distance >= 1e300) return;
        insertKept(s);
        if (static_cast<int>(elite.size()) == kElite && s.distance >= elite.back().distance) return;
        for (const auto& e : elite)
            if (e.record == s.record) return;
        auto at = std::upper_bound(elite.begin(), elite.end(), s.distance,
                                   [](double d, const Scored& e) { return d < e.distance; });
        elite.insert(at, s);
        if (static_cast<int>(elite.size()) > kElite) elite.pop_back();
    }

    // The nearest `keep` distinct effects: another record, and not one that
    // sounds exactly the same (the same distance to the last digit).
    void insertKept(const Scored& s) {
        std::lock_guard<std::mutex> hold(bestLock);
        if (static_cast<int>(kept.size()) == keep && s.distance >= kept.back().distance) return;
        for (const Scored& k : kept)
            if (k.record == s.record || k.distance == s.distance) return;
        auto at = std::upper_bound(kept.begin(), kept.end(), s.distance,
                                   [](double d, const Scored& e) { return d < e.distance; });
        kept.insert(at, s);
        if (static_cast<int>(kept.size()) > keep) kept.pop_back();
    }

    const Target& target;
    const MatchSettings& settings;
    const int16_t channel;
    const Fixed fixed;
    const int threads;
    Clock::time_point deadline;
    int keep = 1;

    // The round being made: set between rounds, read by every thread.
    long roundStart = 0, roundEnd = 0;
    std::vector<EffectRecord> parents;
    double openingLimit = 1e300;
    std::optional<EffectRecord> loudTry;
    EffectRecord loudTriedFor{};
    std::vector<Scored> results;
    std::atomic<long> next{0};
    std::atomic<long> done{0};
    std::atomic<bool> failed{false};

    // Guarded by lock: the rounds and what they found.
    std::mutex lock;
    std::condition_variable changed;
    long rounds = 0;
    int arrived = 0;
    bool finished = false;
    long merged = 0, whole = 0, sinceProgress = 0;
    std::vector<Scored> elite;
    std::mutex bestLock;     // kept is also read by the progress
    std::vector<Scored> kept;
};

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

std::string plainOpl2Difference(const EffectRecord& r) {
    if (r.modWaveForm == 0 && r.carWaveForm == 0) return "";
    EffectRecord sines = r;
    sines.modWaveForm = sines.carWaveForm = 0;
    auto features = [](const EffectRecord& e) {
        EffectSound sound;
        renderRecord(e, kDefaultEmulator, kOplNativeRateHz, 0, &sound);
        return measureFeatures(monoOf(sound));
    };
    const SoundFeatures with = features(r), without = features(sines);
    const bool pitchMoves = with.pitch_hz > 0 && without.pitch_hz > 0 &&
                            std::fabs(12 * std::log2(without.pitch_hz / with.pitch_hz)) > 1;
    const bool brightnessMoves = with.centroid_hz > 0 && without.centroid_hz > 0 &&
                                 std::fabs(std::log2(without.centroid_hz / with.centroid_hz)) > 0.5;
    if (!pitchMoves && !brightnessMoves) return "";
    char text[320];
    std::snprintf(text, sizeof text,
                  "it uses wave form %d on the modulator and %d on the carrier, which a plain OPL2 (an AdLib) plays as "
                  "sines from the editor (0x01 = 0x20 is never written): there it sounds at pitch %.0f Hz instead of "
                  "%.0f Hz, brightness %.0f Hz instead of %.0f Hz (match without --wave-forms to avoid them)",
                  r.modWaveForm, r.carWaveForm, without.pitch_hz, with.pitch_hz, without.centroid_hz, with.centroid_hz);
    return text;
}

double distanceToRecording(const MonoSound& recording, const EffectRecord& r, const std::string& emulator) {
    Target target;
    if (!prepareTarget(comparedPart(recording), &target, false)) return 0;
    return Evaluator(target, emulator).score(r).distance;
}

bool matchRecording(const MonoSound& recording, int16_t channel, const MatchSettings& settings, MatchResult* result,
                    std::string* error) {
    return matchRecording(comparedPart(recording), channel, settings, result, error);
}

bool matchRecording(const ComparedRecording& recording, int16_t channel, const MatchSettings& settings,
                    MatchResult* result, std::string* error) {
    if (!createOplEmulator(settings.emulator, kOplNativeRateHz)) {
        *error = "unknown emulator '" + settings.emulator + "' (nuked, mame or woody)";
        return false;
    }
    Target target;
    if (!prepareTarget(recording, &target)) {
        *error = "it holds no sound";
        return false;
    }
    const int threads = std::max(1, settings.threads > 0 ? settings.threads : availableCores());
    // Every renderer (with MAME and Woody a worker process) is started
    // before the threads.
    std::vector<std::unique_ptr<SearchRenderer>> renderers;
    for (int i = 0; i < threads; ++i) {
        renderers.push_back(std::make_unique<SearchRenderer>());
        if (!renderers.back()->start(settings.emulator, error)) return false;
    }
    Search search(target, settings, channel, threads);
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i) workers.emplace_back([&search, &renderers, i] { search.work(renderers[i].get()); });
    auto report = [&] {
        Scored best;
        if (settings.progress && search.best(&best))
            settings.progress({std::chrono::duration<double>(Clock::now() - settings.started).count(),
                               search.evaluated(), best.distance});
    };
    search.waitForEnd(report);
    for (auto& t : workers) t.join();
    renderers.clear();
    if (search.hasFailed()) {
        *error = "a worker process ended before its work was done";
        return false;
    }
    report();
    if (search.nearest().empty()) {
        *error = "no candidate could be compared";
        return false;
    }
    result->kept.clear();
    for (const Scored& s : search.nearest()) result->kept.push_back({s.record, s.distance});
    result->best = result->kept.front().record;
    result->distance = result->kept.front().distance;
    result->evaluated = search.evaluated();
    result->renderedWhole = search.renderedWhole();
    result->seconds = std::chrono::duration<double>(Clock::now() - settings.started).count();
    result->threads = threads;
    result->comparedSeconds = static_cast<double>(recording.soundSamples) / recording.sound.rateHz;
    result->comparedFrames = target.print.frames;
    return true;
}
