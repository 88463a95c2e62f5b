#include "tools/sfxtool/design/match.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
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
constexpr double kOpeningSeconds = 0.25;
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
    bool cut;  // the recording sounds on past the compared part
    double pitchHz;
    // Envelopes (attack, decay, sustain, release) whose shape, as the rate
    // tables give it, lies nearest to the target's, best first.
    std::vector<std::array<int16_t, 4>> envelopes;
};

// The level in dB (below full) that an operator's envelope has t ms after
// key-on, drawn from its phases: the attack as a straight rise in
// amplitude, the decay and the release as straight falls in dB.
double envelopeLevelDb(const EnvelopeTimes& e, double t) {
    if (t < e.attackMs) return 20 * std::log10(std::max(1e-4, t / e.attackMs));
    t -= e.attackMs;
    if (t < e.decayMs) return -e.sustainDb * t / e.decayMs;
    t -= e.decayMs;
    if (t < e.releaseMs) return -e.sustainDb - (kEnvelopeRangeDb - e.sustainDb) * t / e.releaseMs;
    return -kEnvelopeRangeDb;
}

// Every envelope of an operator at the target's pitch compared, without a
// render, with the target's amplitude envelope (each from its own peak);
// the nearest `keep` of them.
std::vector<std::array<int16_t, 4>> nearestEnvelopes(const SoundPrint& print, double pitchHz, int keep) {
    EffectRecord tuned{};
    tuned.carMultiplier = 1;
    tuned = tunedTo(tuned, pitchHz > 0 ? pitchHz : 440);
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
                        level[i] = envelopeLevelDb(e, (frames[i] + 0.5) * 1000 * kPrintHopSeconds);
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
// What a candidate sounds like in brief, to tell kept effects apart: the
// mean of each mel band over the recording's sound, and the level at
// kSketchPoints evenly spaced frames of it, in dB as its print has them.
constexpr int kSketchPoints = 16;
using Sketch = std::array<float, kMelBands + kSketchPoints>;
// Effects kept with --keep lie at least this far apart by their sketches
// (a record that differs in a field that changes little is no other
// effect to audition).
constexpr double kDistinctDb = 1.0;

Sketch sketchOf(const SoundPrint& p, int soundFrames) {
    Sketch k{};
    const int heard = std::max(1, std::min(soundFrames, p.frames));
    for (int b = 0; b < kMelBands; ++b) {
        double sum = 0;
        for (int t = 0; t < heard; ++t) sum += p.mel[static_cast<size_t>(t) * kMelBands + b];
        k[static_cast<size_t>(b)] = static_cast<float>(sum / heard);
    }
    for (int i = 0; i < kSketchPoints; ++i) {
        const int t = std::min(p.frames - 1, i * heard / kSketchPoints);
        k[static_cast<size_t>(kMelBands + i)] = t >= 0 ? p.envelope[static_cast<size_t>(t)] : 0.0f;
    }
    return k;
}

// How far apart two sketches are, their level apart: the same effect a
// little louder or quieter is no other effect.
double sketchDistance(const Sketch& a, const Sketch& b) {
    double offset = 0;
    for (size_t i = 0; i < a.size(); ++i) offset += a[i] - b[i];
    offset /= static_cast<double>(a.size());
    double mel = 0, level = 0;
    for (int i = 0; i < kMelBands; ++i)
        mel += std::fabs(a[static_cast<size_t>(i)] - b[static_cast<size_t>(i)] - offset);
    for (int i = kMelBands; i < kMelBands + kSketchPoints; ++i)
        level += std::fabs(a[static_cast<size_t>(i)] - b[static_cast<size_t>(i)] - offset);
    return 0.5 * mel / kMelBands + 0.5 * level / kSketchPoints;
}

struct Scored {
    double distance = 1e300;
    double opening = 1e300;
    EffectRecord record{};
    Sketch sketch{};  // of a candidate rendered whole
};

class Evaluator {
public:
    // The renders are the renderer's (a search thread's).
    Evaluator(const Target& t, SearchRenderer* r)
        : target(t),
          renderer(r),
          maker(t.sound.rateHz),
          openingFrames(std::min(
              t.print.frames, maker.framesFor(static_cast<size_t>(std::lround(
                                  std::min(t.seconds, std::max(kOpeningSeconds, t.seconds / 4)) * t.sound.rateHz))))) {}

    // The candidate is rendered a part at a time. With an opening limit,
    // it goes no further (its distance stays 1e300) when its opening (the
    // first quarter of the target, at least 0.25 s) is further from the
    // target's than that: a near candidate starts near, and most of the
    // time of a long render goes to its tail. With a limit for the whole,
    // it goes no further when its distance over the target's sound alone
    // already reaches it: what follows can only add to it. A candidate
    // that still sounds where the compared part ends is rendered on (up to
    // kMaxSoundSeconds, or until it passes the limit), each frame of it
    // adding what it differs from silence.
    Scored score(const EffectRecord& r, double openingLimit = 1e300, double wholeLimit = 1e300) {
        Scored s;
        s.record = r;
        // A recording that ends is no match for an effect that never does
        // (check's never-ends: a heard operator held for ever), however
        // quietly it holds.
        if (!target.cut && holdsForEver(r)) return s;
        levelDb = fullLevelDb(r.modWaveForm, r.carWaveForm, r.connection == 1);
        started = false;
        converted = 0;
        energies = FrameEnergies{};
        const int all = target.print.frames, heard = std::min(target.print.soundFrames, all);
        if (openingLimit < 1e300 && openingFrames < all) {
            if (!renderTo(r, openingFrames)) return s;
            SoundPrint opening = maker.printOf(energies, &target.print, levelDb);
            s.opening = soundDistance(target.print, opening, openingFrames);
            if (s.opening > openingLimit) return s;
        }
        if (wholeLimit < 1e300 && heard < all) {
            if (!renderTo(r, heard)) return s;
            if (soundDistance(target.print, maker.printOf(energies, &target.print, levelDb), heard) >= wholeLimit)
                return s;
        }
        if (!renderTo(r, all)) return s;
        SoundPrint print = maker.printOf(energies, &target.print, levelDb);
        double distance = soundDistance(target.print, print);
        s.opening = soundDistance(target.print, print, openingFrames);
        s.sketch = sketchOf(print, target.print.soundFrames);
        const double perFrame = 1.0 / std::max(1, std::min(target.print.soundFrames, all));
        const int most = maker.framesFor(static_cast<size_t>(kMaxSoundSeconds * target.sound.rateHz));
        for (int frames = all; !target.cut && frames < most && stillSounding() && distance < wholeLimit;) {
            const int more = std::min(most, frames + kAfterStepFrames);
            if (!renderTo(r, more, true)) return s;
            const double cost = silenceCost(energies, frames, more, print);
            distance += cost * perFrame;
            frames = more;
            if (cost == 0) break;  // below the floor: the chip's silence, whatever its last bits do
        }
        s.distance = distance;
        return s;
    }

    // A renderer's worker has ended: no score can be trusted.
    bool failed() const { return rendererFailed; }

private:
    // Past the compared part the render goes on 0.1 s at a time.
    static constexpr int kAfterStepFrames = 10;

    // The render on, to what the first `frames` frames take in (the
    // whole target for all of them; beyond it, with `after`, what follows),
    // and those frames worked out.
    bool renderTo(const EffectRecord& r, int frames, bool after = false) {
        const double needed = static_cast<double>(maker.samplesFor(frames)) / target.sound.rateHz;
        const double seconds = after                           ? needed
                               : frames >= target.print.frames ? target.seconds
                                                               : std::min(target.seconds, needed);
        const bool ok = started ? renderer->extend(seconds, &sound)
                                : renderer->begin(recordWrites(r), target.sound.rateHz, seconds, &sound);
        if (!ok) {
            rendererFailed = true;
            return false;
        }
        started = true;
        mono.resize(sound.samples.size());
        for (size_t i = converted; i < sound.samples.size(); ++i)
            mono[i] = static_cast<float>(sound.samples[i]) / 32768.0f;
        converted = sound.samples.size();
        maker.addFrames(mono, frames, &energies);
        return true;
    }
    static bool holdsForEver(const EffectRecord& r) {
        const EnvelopePhases phases = envelopePhasesOf(r);
        auto holds = [](const OperatorEnvelope& e) {
            return e.hold == EnvelopeHold::atFullLevel || e.hold == EnvelopeHold::atSustainLevel;
        };
        return holds(phases.carrier) || (r.connection == 1 && holds(phases.modulator));
    }

    // Some sample of the render's last 0.1 s is above the chip's silence.
    bool stillSounding() const {
        const size_t last = static_cast<size_t>(target.sound.rateHz / 10);
        const size_t from = sound.samples.size() > last ? sound.samples.size() - last : 0;
        for (size_t i = from; i < sound.samples.size(); ++i)
            if (std::abs(sound.samples[i]) > kSilenceLevel) return true;
        return false;
    }

    const Target& target;
    SearchRenderer* renderer;
    bool rendererFailed = false;
    PrintMaker maker;
    int openingFrames;
    // The candidate being scored.
    double levelDb = 0;  // its loudest note against the chip's loudest sine
    bool started = false;
    EffectSound sound;
    std::vector<float> mono;
    size_t converted = 0;
    FrameEnergies energies;
};

bool prepareTarget(const ComparedRecording& recording, Target* t, bool search = true) {
    t->sound = recording.sound;
    if (recording.soundSamples == 0 || t->sound.samples.empty()) return false;
    PrintMaker maker(t->sound.rateHz);
    t->print = targetPrint(maker, t->sound.samples, recording.soundSamples);
    t->seconds = static_cast<double>(t->sound.samples.size()) / t->sound.rateHz;
    t->cut = recording.cut;
    MonoSound heard{t->sound.rateHz,
                    std::vector<float>(t->sound.samples.begin(),
                                       t->sound.samples.begin() + static_cast<long>(recording.soundSamples))};
    const SoundFeatures features = measureFeatures(heard);
    t->pitchHz = features.pitchHz;
    t->print.tonal = features.flatness < kTonalFlatness;
    if (search) t->envelopes = nearestEnvelopes(t->print, t->pitchHz, kEnvelopeChoices);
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
    if (target.pitchHz > 0 && random.chance(0.6)) r = tunedTo(r, target.pitchHz);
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
// its own random numbers (from the seed and i alone) and from the plan of
// its round: the best found in all rounds but the one before it (so that
// the threads can go on into a round while the last candidates of the one
// before are still being rendered). What the candidates found is taken in
// their order once their round is done. So the result depends on the seed
// and the number of candidates, never on the threads or their timing.
constexpr int kRound = 16;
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
    Search(const Target& t, const MatchSettings& s, int16_t c)
        : target(t), settings(s), channel(c), fixed(s.waveForms) {
        deadline = !std::isfinite(settings.budgetSeconds)
                       ? Clock::time_point::max()
                       : settings.started + std::chrono::duration_cast<Clock::duration>(
                                                std::chrono::duration<double>(std::max(0.0, settings.budgetSeconds)));
        keep = std::max(1, settings.keep);
        // Rounds 0 and 1 start from nothing found.
        plans[0] = plan();
        plans[1] = plan();
    }

    // One search thread: candidates in their order, as long as the search
    // goes on.
    void work(SearchRenderer* renderer) {
        Evaluator evaluator(target, renderer);
        for (;;) {
            // The first candidate is always made: even no time leaves an answer.
            if (next.load() > 0 && stopNow()) break;
            const long i = next.fetch_add(1);
            if (settings.mostCandidates > 0 && i >= settings.mostCandidates) break;
            const long round = i / kRound;
            const Plan* p;
            {
                std::unique_lock<std::mutex> hold(lock);
                planned.wait(hold, [&] { return plans.count(round) > 0 || failed.load(); });
                if (failed) break;
                p = &plans[round];
                results.try_emplace(round, std::vector<Scored>(kRound));
            }
            // A plan stays until its round has been taken in.
            Scored s = evaluator.score(make(i, *p), p->openingLimit, p->wholeLimit);
            if (evaluator.failed()) {
                failed = true;
                planned.notify_all();
                break;
            }
            std::lock_guard<std::mutex> hold(lock);
            results[round][static_cast<size_t>(i % kRound)] = s;
            done.fetch_add(1);
            if (++doneIn[round] == kRound) takeInDoneRounds();
        }
    }

    // After the threads: what the last rounds found, as far as they went.
    void finish() {
        std::lock_guard<std::mutex> hold(lock);
        const long made = done.load();
        while (taken * kRound < made) {
            const long count = std::min<long>(kRound, made - taken * kRound);
            takeIn(taken, count);
            ++taken;
        }
    }

    bool hasFailed() const { return failed.load(); }
    // Ends the search from a thread that cannot go on.
    void fail() {
        std::lock_guard<std::mutex> hold(lock);
        failed = true;
        planned.notify_all();
    }
    long evaluated() const { return done.load(); }
    long renderedWhole() const { return whole; }
    // The best so far (false while there is none).
    bool best(Scored* s) {
        std::lock_guard<std::mutex> hold(lock);
        if (kept.empty()) return false;
        *s = kept.front();
        return true;
    }
    const std::vector<Scored>& nearest() const { return kept; }

private:
    // What the candidates of a round are made from.
    struct Plan {
        std::vector<EffectRecord> parents;  // the best to breed from, best first
        double openingLimit = 1e300, wholeLimit = 1e300;
        std::optional<EffectRecord> loudTry;  // the round's first candidate
    };

    bool stopNow() const {
        return failed.load() || Clock::now() >= deadline ||
               (settings.mostCandidates > 0 && next.load() >= settings.mostCandidates);
    }

    // Candidate i, from its own random numbers and its round's plan.
    EffectRecord make(long i, const Plan& p) {
        if (i % kRound == 0 && p.loudTry) return *p.loudTry;
        DesignRandom random(candidateSeed(settings.seed, i));
        const size_t n = p.parents.size();
        auto pick = [&] {
            // One of the best, the better ones more often (the better of
            // two picked at random).
            const int last = static_cast<int>(n) - 1;
            return p.parents[static_cast<size_t>(std::min(random.between(0, last), random.between(0, last)))];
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

    // A plan from what has been found so far.
    Plan plan() {
        Plan p;
        for (const Scored& e : elite) p.parents.push_back(e.record);
        // The opening beyond which a candidate is not worth a whole
        // render: none of the kept ones opened worse.
        if (static_cast<int>(elite.size()) == kElite) {
            p.openingLimit = 0;
            for (const Scored& e : elite) p.openingLimit = std::max(p.openingLimit, e.opening);
        }
        // The distance beyond which a candidate could enter neither the
        // best to breed from nor the nearest kept.
        if (static_cast<int>(elite.size()) == kElite && static_cast<int>(kept.size()) == keep)
            p.wholeLimit = std::max(elite.back().distance, kept.back().distance);
        // The loudest form of a new best is tried first.
        if (!kept.empty() && !(kept.front().record == loudTriedFor)) {
            loudTriedFor = kept.front().record;
            EffectRecord loud = loudestForm(loudTriedFor);
            if (!(loud == loudTriedFor)) p.loudTry = loud;
        }
        return p;
    }

    // Takes in every round that is done, in their order; each makes the
    // plan of the round after the next. Called under lock.
    void takeInDoneRounds() {
        while (doneIn.count(taken) > 0 && doneIn[taken] == kRound) {
            takeIn(taken, kRound);
            doneIn.erase(taken);
            ++taken;
            plans[taken + 1] = plan();
            planned.notify_all();
        }
    }

    void takeIn(long round, long count) {
        auto found = results.find(round);
        if (found == results.end()) return;
        for (long i = 0; i < count; ++i) offer(found->second[static_cast<size_t>(i)]);
        results.erase(found);
        plans.erase(round);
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

    // The nearest `keep` distinct effects: each another record, and with
    // several kept, each kDistinctDb or more from the others by its sketch.
    // A candidate as near as a kept one takes its place when it is nearer
    // to the recording, and is let go when it is not.
    void insertKept(const Scored& s) {
        if (static_cast<int>(kept.size()) == keep && s.distance >= kept.back().distance) return;
        for (size_t i = 0; i < kept.size(); ++i) {
            const bool same = kept[i].record == s.record ||
                              (keep > 1 && sketchDistance(kept[i].sketch, s.sketch) < kDistinctDb) ||
                              (keep == 1 && kept[i].distance == s.distance);
            if (!same) continue;
            if (s.distance >= kept[i].distance) return;
            kept.erase(kept.begin() + static_cast<long>(i));
            break;
        }
        auto at = std::upper_bound(kept.begin(), kept.end(), s.distance,
                                   [](double d, const Scored& e) { return d < e.distance; });
        kept.insert(at, s);
        if (static_cast<int>(kept.size()) > keep) kept.pop_back();
    }

    const Target& target;
    const MatchSettings& settings;
    const int16_t channel;
    const Fixed fixed;
    Clock::time_point deadline;
    int keep = 1;

    std::atomic<long> next{0};  // the next candidate to take
    std::atomic<long> done{0};
    std::atomic<bool> failed{false};

    // Guarded by lock: the plans, the results of the rounds not yet taken
    // in, and what has been found.
    std::mutex lock;
    std::condition_variable planned;
    std::map<long, Plan> plans;
    std::map<long, std::vector<Scored>> results;
    std::map<long, int> doneIn;
    long taken = 0;  // the rounds taken in
    long whole = 0, sinceProgress = 0;
    EffectRecord loudTriedFor{};
    std::vector<Scored> elite;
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
    const bool pitchMoves =
        with.pitchHz > 0 && without.pitchHz > 0 && std::fabs(12 * std::log2(without.pitchHz / with.pitchHz)) > 1;
    const bool brightnessMoves = with.centroidHz > 0 && without.centroidHz > 0 &&
                                 std::fabs(std::log2(without.centroidHz / with.centroidHz)) > 0.5;
    if (!pitchMoves && !brightnessMoves) return "";
    char text[320];
    std::snprintf(text, sizeof text,
                  "it uses wave form %d on the modulator and %d on the carrier, which a plain OPL2 (an AdLib) plays as "
                  "sines from the editor (0x01 = 0x20 is never written): there it sounds at pitch %.0f Hz instead of "
                  "%.0f Hz, brightness %.0f Hz instead of %.0f Hz (match without --wave-forms to avoid them)",
                  r.modWaveForm, r.carWaveForm, without.pitchHz, with.pitchHz, without.centroidHz, with.centroidHz);
    return text;
}

double distanceToRecording(const MonoSound& recording, const EffectRecord& r, const std::string& emulator) {
    Target target;
    if (!prepareTarget(comparedPart(recording), &target, false)) return 0;
    SearchRenderer renderer;
    std::string error;
    if (!renderer.start(emulator, &error)) return 0;
    return Evaluator(target, &renderer).score(r).distance;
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
    Search search(target, settings, channel);
    std::mutex endLock;
    std::condition_variable ended;
    int running = 0;
    // A thread that finds no memory ends the search, which says so; where
    // the system gives fewer threads, the ones there are search (the result
    // is the same on any number of them).
    std::atomic<bool> noMemory{false};
    std::vector<std::thread> workers;
    try {
        for (int i = 0; i < threads; ++i) {
            {
                std::lock_guard<std::mutex> hold(endLock);
                ++running;
            }
            workers.emplace_back([&, i] {
                try {
                    search.work(renderers[static_cast<size_t>(i)].get());
                } catch (const std::bad_alloc&) {
                    noMemory = true;
                    search.fail();
                }
                std::lock_guard<std::mutex> hold(endLock);
                --running;
                ended.notify_all();
            });
        }
    } catch (const std::system_error& e) {
        {
            std::lock_guard<std::mutex> hold(endLock);
            --running;  // the thread that did not start
        }
        if (workers.empty()) {
            *error = std::string("cannot start a thread: ") + e.code().message();
            return false;
        }
    }
    auto report = [&] {
        Scored best;
        if (settings.progress && search.best(&best))
            settings.progress({std::chrono::duration<double>(Clock::now() - settings.started).count(),
                               search.evaluated(), best.distance});
    };
    // The progress about four times a second until the threads are done.
    {
        std::unique_lock<std::mutex> hold(endLock);
        while (!ended.wait_for(hold, std::chrono::milliseconds(250), [&] { return running == 0; })) {
            hold.unlock();
            report();
            hold.lock();
        }
    }
    for (auto& t : workers) t.join();
    search.finish();
    renderers.clear();
    if (noMemory) {
        const int fewer = std::max(1, static_cast<int>(workers.size()) / 2);
        *error = "not enough memory for " + std::to_string(workers.size()) + " threads at once" +
                 (workers.size() > 1 ? ": try --jobs " + std::to_string(fewer) : "");
        return false;
    }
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
