// The distance of sfxtool match and its search: the distance ignores what
// does not matter (the recording's level and rate) and weighs what does
// (the effect's level, sound after the recording's end); the search finds
// known effects back from their renders within a small budget, writes
// effects at the level of the chip's loudest note that end with the
// recording, and gives the same effect for the same seed and candidates on
// any number of threads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "files/bank_file.h"
#include "host/audio_file.h"
#include "opl/opl_emulator.h"
#include "sound/register_string.h"
#include "support/test_support.h"
#include "tools/sfxtool/design/design_adapters.h"
#include "tools/sfxtool/design/design_random.h"
#include "tools/sfxtool/design/distance.h"
#include "tools/sfxtool/design/field_ranges.h"
#include "tools/sfxtool/design/match.h"
#include "tools/sfxtool/design/recipes.h"
#include "tools/sfxtool/design/variation.h"

namespace {

std::string q(const std::string& path) { return "'" + path + "'"; }

MonoSound renderOf(const EffectRecord& r) {
    EffectSound sound;
    renderRecord(r, "nuked", kOplNativeRateHz, 0, &sound);
    return monoOf(sound);
}

EffectRecord fromLine(const char* line) {
    EffectRecord r{};
    decodeBankLine(line, &r);
    return r;
}

// Two effects not from a recipe: two partials an octave apart, both heard,
// 0.74 s; and a low FM tone with feedback, 1.2 s.
EffectRecord handMade() { return fromLine("&H00&H62&H01&H06&H00&HD6&HE5&H47&H36&H58&HC0&H07&H00&H00&H31&H3"); }
EffectRecord lowFm() { return fromLine("&H00&H23&H01&H0C&H00&HF8&HF7&H28&H45&H20&HC0&H08&H00&H00&H2D&H0"); }

// The mean distance of 20 effects of sfxtool random (usable ones: random
// --wild's often never end, and are no match for a recording that does).
double meanRandomDistance(const MonoSound& target) {
    const bool none[kFieldCount] = {};
    double sum = 0;
    for (uint64_t seed = 1; seed <= 20; ++seed)
        sum += distanceToRecording(target, usableRandomRecord(EffectRecord{}, none, seed), "nuked");
    return sum / 20;
}

TEST(Distance, IsZeroForTheSameSoundAndIgnoresTheRecordingsLevelAndRate) {
    MonoSound a = renderOf(handMade());
    PrintMaker maker(a.rateHz);
    SoundPrint pa = maker.print(a.samples);
    EXPECT_EQ(soundDistance(pa, pa), 0);
    EXPECT_LT(distanceToRecording(a, handMade(), "nuked"), 1e-6);
    // A recording 12 dB quieter (or 20 dB louder) is the same recording: it
    // is taken as if its loudest moment were the chip's loudest note.
    for (float gain : {0.25f, 10.0f}) {
        MonoSound other = a;
        for (float& s : other.samples) s *= gain;
        EXPECT_LT(distanceToRecording(other, handMade(), "nuked"), 1e-6) << gain;
    }
    // The same effect rendered at 22050 Hz, compared at that rate.
    EffectSound low;
    renderRecord(handMade(), "nuked", 22050, 0, &low);
    EXPECT_LT(distanceToRecording(monoOf(low), handMade(), "nuked"), 0.5);
    // 10 cents off is near; a semitone off is not.
    auto shifted = [&](int frequencyNumber) {
        EffectRecord r = handMade();
        r.frequencyNumber = static_cast<int16_t>(frequencyNumber);
        return distanceToRecording(a, r, "nuked");
    };
    ASSERT_EQ(handMade().frequencyNumber, 344);
    EXPECT_LT(shifted(346), 1);
    EXPECT_GT(shifted(364), 1.5);
    // A sound that stops short is far from one that rings on.
    EffectRecord cut = handMade();
    cut.carRelease = cut.modRelease = 12;
    EXPECT_GT(distanceToRecording(a, cut, "nuked"), 3);
}

// The effect is compared at the level it has: within 1 dB of the chip's
// loudest note it is as near, beyond that every frame's difference counts.
TEST(Distance, WeighsTheEffectsLevel) {
    const MonoSound a = renderOf(handMade());
    auto quieter = [&](int steps) {  // 0.75 dB a step, on both heard operators
        EffectRecord r = handMade();
        r.modAttenuation = static_cast<int16_t>(r.modAttenuation + steps);
        r.carAttenuation = static_cast<int16_t>(r.carAttenuation + steps);
        return distanceToRecording(a, r, "nuked");
    };
    // (The quiet end of the sound lies on the floor of both, where a
    // difference of level no longer shows.)
    EXPECT_LT(quieter(1), 0.3);
    EXPECT_GT(quieter(16), 5);   // 12 dB down
    EXPECT_GT(quieter(40), 12);  // 30 dB down, as match's results were with connection 0
    EXPECT_GT(quieter(40), quieter(16) + 5);
}

// After the recording's sound, its next 0.5 s (silence) are compared too:
// an effect that sounds on there is further, the more so the louder and the
// longer it rings; the chip's resting output after a note is no sound.
TEST(Distance, SoundAfterTheRecordingsEndCosts) {
    const EffectRecord tone = drawRecipe(*findRecipe("pickup"), 12);
    const MonoSound a = renderOf(tone);
    ASSERT_EQ(tone.connection, 0);  // the carrier alone is heard
    auto ringing = [&](int release) {
        EffectRecord r = tone;
        r.carRelease = static_cast<int16_t>(release);
        return distanceToRecording(a, r, "nuked");
    };
    // (The pickup is a little quieter than the chip's loudest sine, and a
    // little further than 0 from its own render for that.)
    const double itself = ringing(tone.carRelease);
    EXPECT_LT(itself, 0.5);
    EXPECT_GT(ringing(5), itself + 3);
    EXPECT_GT(ringing(3), ringing(5) + 3);
    // The recording's own length decides, not the file's: the same sound
    // with a second of silence after it is as near.
    MonoSound padded = a;
    padded.samples.resize(a.samples.size() + kOplNativeRateHz, 0.0f);
    EXPECT_NEAR(distanceToRecording(padded, tone, "nuked"), itself, 1e-9);
}

TEST(Match, TuningKeepsThePitchOnEveryMultiplier) {
    for (int m = 0; m <= 15; ++m) {
        EffectRecord r{};
        r.carMultiplier = static_cast<int16_t>(m);
        r = tunedTo(r, 582.6);
        EXPECT_NEAR(carrierHz(r), 582.6, 582.6 * 0.002) << "multiplier " << m;
        std::string problem;
        EXPECT_TRUE(recordInRange(r, &problem)) << problem;
    }
}

struct Known {
    const char* name;
    EffectRecord (*record)();
};
const Known kKnown[] = {
    {"Pickup", [] { return drawRecipe(*findRecipe("pickup"), 12); }},
    {"TwoPartials", handMade},
    {"LowFm", lowFm},
};

void PrintTo(const Known& k, std::ostream* os) { *os << k.name; }

class MatchKnown : public ::testing::TestWithParam<Known> {};

// The search, as a user runs it, finds an effect whose render is at most a
// tenth as far from the recording as a random effect's. It is held to a
// number of candidates, so that it does the same work on a busy machine.
TEST_P(MatchKnown, ComesBackWithinATenthOfARandomEffectsDistance) {
    const EffectRecord known = GetParam().record();
    MonoSound target = renderOf(known);
    std::vector<int16_t> samples;
    for (float s : target.samples) samples.push_back(static_cast<int16_t>(std::lround(s * 32768)));
    std::string bytes, error;
    ASSERT_TRUE(encodeWavMono16(samples, target.rateHz, &bytes, &error)) << error;
    ScratchDir dir;
    dir.write("target.wav", bytes);
    std::vector<std::string> lines(26, kZeroLine);
    lines[4] = "&H00&H00&H00&H00&H00&H00&H00&H00&H00&H00&HC0&H00&H00&H00&H20&H6";  // channel 6
    dir.write("M.SFX", bankText(lines));
    std::string out, err;
    ASSERT_EQ(runSfxtool("match " + q(dir.file("target.wav")) + " " + q(dir.file("M.SFX")) +
                             " 4 --seconds 120 --candidates 400 --threads 2 --seed 1",
                         &out, &err),
              0)
        << err;
    double printed = -1;
    size_t at = out.find("distance ");
    ASSERT_NE(at, std::string::npos) << out;
    ASSERT_EQ(std::sscanf(out.c_str() + at, "distance %lf dB", &printed), 1) << out;

    // The effect written is valid, keeps the slot's channel, reads back as
    // it was written, and its render is as near as the search said.
    std::string line = dir.read("M.SFX").substr(4 * 65, 63);
    EffectRecord found{};
    decodeBankLine(line, &found);
    EXPECT_EQ(encodeRecord(found), line);
    std::string problem;
    EXPECT_TRUE(recordInRange(found, &problem)) << problem;
    EXPECT_EQ(found.channel, 6);
    const double distance = distanceToRecording(target, found, "nuked");
    EXPECT_NEAR(distance, printed, 0.01);
    const double random = meanRandomDistance(target);
    EXPECT_LE(distance, random / 10) << "random effects are " << random << " away";
    std::printf("distance %.2f, random effects %.1f\n", distance, random);
}

INSTANTIATE_TEST_SUITE_P(Effects, MatchKnown, ::testing::ValuesIn(kKnown),
                         [](const ::testing::TestParamInfo<Known>& info) { return info.param.name; });

// MAME and Woody search on every core too, each search thread rendering in
// a worker process of its own: the distance they report is the one a render
// in this process gives.
TEST(Match, OtherEmulatorsSearchOnEveryCoreAndNoBudgetStillGivesAnAnswer) {
    MonoSound target = renderOf(handMade());
    MatchSettings settings;
    settings.budgetSeconds = 60;
    settings.mostCandidates = 40;
    settings.threads = 4;
    MatchResult result;
    std::string error;
    for (const char* emulator : {"mame", "woody"}) {
        SCOPED_TRACE(emulator);
        settings.emulator = emulator;
        ASSERT_TRUE(matchRecording(target, 2, settings, &result, &error)) << error;
        EXPECT_EQ(result.threads, 4);
        EXPECT_GE(result.evaluated, 40);
        EXPECT_EQ(result.best.channel, 2);
        EXPECT_NEAR(result.distance, distanceToRecording(target, result.best, emulator), 1e-9);
    }
    settings.budgetSeconds = 0;
    settings.mostCandidates = 0;
    settings.emulator = "nuked";
    ASSERT_TRUE(matchRecording(target, 2, settings, &result, &error)) << error;
    EXPECT_GE(result.evaluated, 1);
    EXPECT_TRUE(recordInRange(result.best));
    settings.emulator = "opl4";
    EXPECT_FALSE(matchRecording(target, 2, settings, &result, &error));
    MonoSound silence{kOplNativeRateHz, std::vector<float>(1000, 0.0f)};
    settings.emulator = "nuked";
    EXPECT_FALSE(matchRecording(silence, 2, settings, &result, &error));
    EXPECT_EQ(error, "it holds no sound");
}

// ------------------------------------------- recordings the tests make

constexpr int kTargetRate = 44100;

// A fade to silence over the last `fade` seconds (half a cosine).
void fadeOut(std::vector<float>& x, double fade) {
    const size_t n = std::min(x.size(), static_cast<size_t>(fade * kTargetRate));
    for (size_t i = 0; i < n; ++i) x[x.size() - n + i] *= static_cast<float>(0.5 + 0.5 * std::cos(M_PI * i / n));
}

void scaleToPeakDb(std::vector<float>& x, double db) {
    float peak = 0;
    for (float v : x) peak = std::max(peak, std::fabs(v));
    for (float& v : x) v *= static_cast<float>(std::pow(10.0, db / 20) / peak);
}

// 0.3 s of a sine rising from 400 to 800 Hz, at -3 dBFS.
MonoSound risingTone() {
    std::vector<float> x(static_cast<size_t>(0.3 * kTargetRate));
    double phase = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        phase += 2 * M_PI * (400 + 400 * double(i) / x.size()) / kTargetRate;
        x[i] = static_cast<float>(std::sin(phase));
    }
    fadeOut(x, 0.05);
    scaleToPeakDb(x, -3);
    return {kTargetRate, x};
}

// 0.15 s of white noise fading out, at -1 dBFS.
MonoSound noiseBurst() {
    DesignRandom random(7);
    std::vector<float> x(static_cast<size_t>(0.15 * kTargetRate));
    for (float& v : x) v = static_cast<float>(2 * random.unit() - 1);
    fadeOut(x, 0.12);
    scaleToPeakDb(x, -1);
    return {kTargetRate, x};
}

// A plucked string at 220 Hz (Karplus-Strong: a burst of noise through a
// delay line that averages and loses a little each time round), 1 s long,
// at -30 dBFS: a recording far quieter than the chip.
MonoSound pluckedTone() {
    DesignRandom random(3);
    const size_t period = kTargetRate / 220;
    std::vector<float> x(static_cast<size_t>(1.0 * kTargetRate));
    for (size_t i = 0; i < period; ++i) x[i] = static_cast<float>(2 * random.unit() - 1);
    for (size_t i = period; i < x.size(); ++i) x[i] = 0.498f * (x[i - period] + x[i - period - (i > period ? 1 : 0)]);
    fadeOut(x, 0.1);
    scaleToPeakDb(x, -30);
    return {kTargetRate, x};
}

std::string wavOf(const MonoSound& sound) {
    std::vector<int16_t> samples;
    for (float v : sound.samples) samples.push_back(static_cast<int16_t>(std::lround(v * 32767)));
    std::string bytes, error;
    EXPECT_TRUE(encodeWavMono16(samples, sound.rateHz, &bytes, &error)) << error;
    return bytes;
}

// A bank whose slots 4 to 9 play on channels 6, 1, 2, 3, 4 and 5.
std::string slotBank() {
    std::vector<std::string> lines(26, kZeroLine);
    for (int slot = 4; slot <= 9; ++slot) {
        const int channel = slot == 4 ? 6 : slot - 4;
        lines[static_cast<size_t>(slot)] =
            "&H00&H00&H00&H00&H00&H00&H00&H00&H00&H00&HC0&H00&H00&H00&H20&H" + std::to_string(channel);
    }
    return bankText(lines);
}

EffectRecord slotOf(const ScratchDir& dir, const std::string& bank, int n) {
    EffectRecord r{};
    decodeBankLine(dir.read(bank).substr(static_cast<size_t>(n) * 65, 63), &r);
    return r;
}

struct Made {
    const char* name;
    MonoSound (*sound)();
};
const Made kMade[] = {{"RisingTone", risingTone}, {"NoiseBurst", noiseBurst}, {"PluckedTone", pluckedTone}};
void PrintTo(const Made& m, std::ostream* os) { *os << m.name; }

class MatchMade : public ::testing::TestWithParam<Made> {};

// What match writes for recordings it did not make: an effect at the level
// of the chip's loudest note (the recording is taken as if its loudest
// moment were that note: within 3 dB of it, whether the recording peaks at
// -1 or -30 dBFS) that ends with the recording (its render, to the chip's
// silence, at most the recording's length and 0.5 s), on sine wave forms,
// on the slot's channel.
TEST_P(MatchMade, WritesAnEffectAtTheRecordingsLevelThatEndsWithIt) {
    const MonoSound target = GetParam().sound();
    ScratchDir dir;
    dir.write("target.wav", wavOf(target));
    dir.write("M.SFX", slotBank());
    std::string out, err;
    ASSERT_EQ(runSfxtool("match " + q(dir.file("target.wav")) + " " + q(dir.file("M.SFX")) +
                             " 4 --candidates 600 --jobs 2 --seed 1",
                         &out, &err),
              0)
        << err;
    const EffectRecord found = slotOf(dir, "M.SFX", 4);
    EXPECT_EQ(found.channel, 6);
    EXPECT_EQ(found.modWaveForm, 0);
    EXPECT_EQ(found.carWaveForm, 0);
    EffectSound sound;
    ASSERT_TRUE(renderRecord(found, "nuked", kOplNativeRateHz, 0, &sound));
    const double level = loudestFrameDb(monoOf(sound));
    const double length = static_cast<double>(sound.soundFrames) / kOplNativeRateHz;
    const double targetLength = static_cast<double>(target.samples.size()) / target.rateHz;
    EXPECT_NEAR(level, 0, 3) << out;
    EXPECT_LE(length, targetLength + 0.5) << out;
    EXPECT_GT(length, targetLength / 3) << out;
    EXPECT_NE(out.find("(nuked)\n"), std::string::npos) << out;  // the sounds: line names its emulator
    std::printf("%s: level %.1f dB, length %.2f s against %.2f s\n", GetParam().name, level, length, targetLength);
}

INSTANTIATE_TEST_SUITE_P(Recordings, MatchMade, ::testing::ValuesIn(kMade),
                         [](const ::testing::TestParamInfo<Made>& info) { return info.param.name; });

// The same seed and number of candidates give the same bank byte for byte
// on 1 thread and on 8: the candidates are made in one order from the seed
// and what the rounds before them found, whatever the threads' timing.
TEST(Match, TheSameSeedAndCandidatesGiveTheSameBankOnAnyNumberOfThreads) {
    ScratchDir dir;
    dir.write("target.wav", wavOf(risingTone()));
    std::string first;
    for (int jobs : {1, 8, 3}) {
        SCOPED_TRACE(jobs);
        dir.write("M.SFX", slotBank());
        std::string out, err;
        ASSERT_EQ(runSfxtool("match " + q(dir.file("target.wav")) + " " + q(dir.file("M.SFX")) +
                                 " 4 --candidates 250 --seed 5 --jobs " + std::to_string(jobs),
                             &out, &err),
                  0)
            << err;
        EXPECT_NE(out.find("(250 candidates in "), std::string::npos) << out;
        if (first.empty())
            first = dir.read("M.SFX");
        else
            EXPECT_EQ(dir.read("M.SFX"), first);
    }
    // MAME renders in worker processes: the same there.
    MatchSettings settings;
    settings.emulator = "mame";
    settings.mostCandidates = 60;
    settings.budgetSeconds = std::numeric_limits<double>::infinity();
    MatchResult one, three;
    std::string error;
    settings.threads = 1;
    ASSERT_TRUE(matchRecording(noiseBurst(), 0, settings, &one, &error)) << error;
    settings.threads = 3;
    ASSERT_TRUE(matchRecording(noiseBurst(), 0, settings, &three, &error)) << error;
    EXPECT_EQ(one.best, three.best);
    EXPECT_EQ(one.distance, three.distance);
}

// More candidates with the same seed look at the same ones and more, so the
// result is never further: the best is kept across the search's restarts.
TEST(Match, ALongerBudgetIsNeverWorse) {
    const MonoSound target = risingTone();
    MatchSettings settings;
    settings.threads = 4;
    settings.seed = 9;
    settings.budgetSeconds = std::numeric_limits<double>::infinity();
    double last = 1e300;
    for (long candidates : {40, 160, 640}) {
        SCOPED_TRACE(candidates);
        settings.mostCandidates = candidates;
        MatchResult result;
        std::string error;
        ASSERT_TRUE(matchRecording(target, 0, settings, &result, &error)) << error;
        EXPECT_EQ(result.evaluated, candidates);
        EXPECT_LE(result.distance, last);
        last = result.distance;
    }
}

// --keep 3 --to 5 writes the three nearest distinct effects (1 dB apart
// or more) into slots 5, 6 and 7, each on its slot's channel, and prints
// each with its distance, nearest first; the other slots stay as they
// were.
TEST(Match, KeepsTheNearestFewIntoSlotsFromTo) {
    ScratchDir dir;
    dir.write("target.wav", wavOf(noiseBurst()));
    dir.write("M.SFX", slotBank());
    std::string out, err;
    ASSERT_EQ(runSfxtool("match " + q(dir.file("target.wav")) + " " + q(dir.file("M.SFX")) +
                             " 4 --candidates 300 --seed 2 --keep 3 --to 5",
                         &out, &err),
              0)
        << err;
    double previous = 0;
    for (int slot = 5; slot <= 7; ++slot) {
        SCOPED_TRACE(slot);
        const std::string heading = "effect " + std::to_string(slot) + " of " + dir.file("M.SFX") + ": ";
        const size_t at = out.find(heading);
        ASSERT_NE(at, std::string::npos) << out;
        double distance = -1;
        const size_t d = out.find("distance ", at);
        ASSERT_EQ(std::sscanf(out.c_str() + d, "distance %lf dB", &distance), 1);
        EXPECT_GE(distance, previous);
        previous = distance;
        EXPECT_EQ(slotOf(dir, "M.SFX", slot).channel, slot - 4);
        for (int other = 5; other < slot; ++other) {
            EffectRecord a = slotOf(dir, "M.SFX", slot), b = slotOf(dir, "M.SFX", other);
            a.channel = b.channel = 0;
            EXPECT_FALSE(a == b) << other;
            // Distinct to the ear, not only in a field: the one is not the
            // other's match.
            EXPECT_GT(distanceToRecording(renderOf(a), b, "nuked"), 0.5) << other;
        }
    }
    EXPECT_NE(out.find("2nd nearest to"), std::string::npos) << out;
    EXPECT_NE(out.find("3rd nearest to"), std::string::npos) << out;
    const std::string before = slotBank();
    for (int slot : {4, 8, 9}) EXPECT_EQ(dir.read("M.SFX").substr(slot * 65, 65), before.substr(slot * 65, 65));
    // Slots past 25 are refused before anything is written.
    EXPECT_EQ(runSfxtool("match " + q(dir.file("target.wav")) + " " + q(dir.file("M.SFX")) +
                             " 4 --candidates 10 --keep 3 --to 24",
                         nullptr, &err),
              2);
    EXPECT_NE(err.find("runs past slot 25"), std::string::npos) << err;
}

// Without --wave-forms the search keeps both wave forms at 0, as the
// recipes do (a plain OPL2 plays the others as sines); with it they may be
// used, and a result that sounds different on a plain OPL2 is named.
TEST(Match, WaveFormsOnlyWhenAskedAndAWarningWhereAnOpl2Differs) {
    MatchSettings settings;
    settings.threads = 2;
    settings.mostCandidates = 600;
    settings.keep = 26;
    settings.seed = 3;
    settings.budgetSeconds = std::numeric_limits<double>::infinity();
    MatchResult result;
    std::string error;
    // A recording of an effect on wave form 3 (quarter sines) on an OPL3.
    EffectRecord pulses = drawRecipe(*findRecipe("pickup"), 12);
    pulses.carWaveForm = 3;
    const MonoSound target = renderOf(pulses);
    ASSERT_TRUE(matchRecording(target, 0, settings, &result, &error)) << error;
    for (const auto& k : result.kept) EXPECT_TRUE(k.record.modWaveForm == 0 && k.record.carWaveForm == 0);
    const double withSines = result.distance;
    settings.waveForms = true;
    ASSERT_TRUE(matchRecording(target, 0, settings, &result, &error)) << error;
    int withWaveForms = 0;
    for (const auto& k : result.kept) withWaveForms += k.record.modWaveForm != 0 || k.record.carWaveForm != 0;
    std::printf("with sines %.2f dB, with wave forms %.2f dB, %d of the 26 nearest use them\n", withSines,
                result.distance, withWaveForms);
    // (The search is the same for the same seed and candidates: this one
    // finds the quarter sines.)
    EXPECT_GT(withWaveForms, 0);
    EXPECT_LT(result.distance, withSines);
    // The default effect on the carrier's wave form 2 (the sine's halves
    // both upwards) sounds an octave up on an OPL3; a plain OPL2 plays the
    // sine.
    EffectRecord r = startEffect();
    EXPECT_EQ(plainOpl2Difference(r), "");
    r.carWaveForm = 2;
    const std::string difference = plainOpl2Difference(r);
    EXPECT_NE(difference.find("wave form 0 on the modulator and 2 on the carrier"), std::string::npos) << difference;
    EXPECT_NE(difference.find("plain OPL2"), std::string::npos) << difference;
}

// A recording of ten minutes is compared over its first 10 s of sound:
// read in pieces (the whole file is never held), analysed over 10 s of
// frames, and said so. (Its time is measured in bench/match_bench.)
TEST(Match, ALongRecordingIsComparedOverItsFirstTenSeconds) {
    constexpr int kRate = 8000;
    std::vector<int16_t> samples(static_cast<size_t>(600 * kRate));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * double(i) / kRate) *
                                          (0.6 + 0.4 * std::sin(2 * M_PI * 3 * double(i) / kRate)));
    std::string bytes, error;
    ASSERT_TRUE(encodeWavMono16(samples, kRate, &bytes, &error)) << error;
    ScratchDir dir;
    dir.write("long.wav", bytes);
    samples = {};
    bytes = {};
    ComparedRecording recording;
    int rate = 0;
    size_t held = 0;
    ASSERT_TRUE(readComparedPart(dir.file("long.wav"), &recording, &rate, &error, &held)) << error;
    EXPECT_EQ(rate, kRate);
    EXPECT_TRUE(recording.cut);
    EXPECT_NEAR(recording.soundSeconds, 600, 0.1);
    EXPECT_EQ(recording.soundSamples, static_cast<size_t>(10 * kRate));
    EXPECT_EQ(recording.sound.samples.size(), static_cast<size_t>(10 * kRate));
    // The most held at once: the part compared, a piece of the file and a
    // level for each 10 ms: a twentieth of the file.
    EXPECT_LT(held, static_cast<size_t>(600 * kRate) / 20);
    MatchSettings settings;
    settings.threads = 2;
    settings.mostCandidates = 16;
    settings.budgetSeconds = std::numeric_limits<double>::infinity();
    MatchResult result;
    ASSERT_TRUE(matchRecording(recording, 0, settings, &result, &error)) << error;
    EXPECT_EQ(result.comparedSeconds, 10);
    EXPECT_EQ(result.comparedFrames, 1000);
    // The command says so.
    std::string out, err;
    ASSERT_EQ(
        runSfxtool("match " + q(dir.file("long.wav")) + " " + q(dir.file("L.SFX")) + " 1 --candidates 16", &out, &err),
        0)
        << err;
    EXPECT_NE(err.find("long.wav sounds for 600.0 s: the first 10 s of its sound are compared"), std::string::npos)
        << err;
}

}  // namespace
