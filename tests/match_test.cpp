// The distance of sfxtool match and its search: the distance ignores what
// does not matter (level, the recording's rate) and the search finds known
// effects back from their renders within a small budget.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "files/bank_file.h"
#include "host/audio_file.h"
#include "opl/opl_emulator.h"
#include "sound/register_string.h"
#include "support/test_support.h"
#include "tools/sfxtool/design/design_adapters.h"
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

double meanRandomDistance(const MonoSound& target) {
    const bool none[kFieldCount] = {};
    double sum = 0;
    for (uint64_t seed = 1; seed <= 20; ++seed)
        sum += distanceToRecording(target, randomRecord(EffectRecord{}, none, seed), "nuked");
    return sum / 20;
}

TEST(Distance, IsZeroForTheSameSoundAndIgnoresLevelAndRate) {
    MonoSound a = renderOf(handMade());
    PrintMaker maker(a.rateHz);
    SoundPrint pa = maker.print(a.samples);
    EXPECT_EQ(soundDistance(pa, pa), 0);
    // 12 dB quieter: each sound is measured from its own loudest moment.
    MonoSound quiet = a;
    for (float& s : quiet.samples) s *= 0.25f;
    EXPECT_LT(soundDistance(pa, maker.print(quiet.samples)), 0.1);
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

}  // namespace
