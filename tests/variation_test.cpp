// mutate and random: never outside the fields' ranges, never a locked
// field, amounts that mean what is heard (a tenth keeps the note and the
// brightness near), draws that are usable as they come unless wild.
#include <gtest/gtest.h>

#include <cmath>

#include "files/bank_file.h"
#include "sound/register_string.h"
#include "tools/sfxtool/design/design_adapters.h"
#include "tools/sfxtool/design/design_random.h"
#include "tools/sfxtool/design/field_ranges.h"
#include "tools/sfxtool/design/recipes.h"
#include "tools/sfxtool/design/variation.h"
#include "tools/sfxtool/inspect/findings.h"
#include "opl/opl_emulator.h"
#include "tools/sfxtool/design/distance.h"

namespace {

int changedFields(const EffectRecord& a, const EffectRecord& b) {
    int n = 0;
    for (int k = 1; k <= kFieldCount; ++k) n += effectField(a, k) != effectField(b, k);
    return n;
}

void expectValidAndKeptByABank(const EffectRecord& r) {
    std::string problem;
    EXPECT_TRUE(recordInRange(r, &problem)) << problem;
    EffectRecord back{};
    decodeBankLine(encodeRecord(r), &back);
    EXPECT_EQ(back, r);
}

TEST(FieldRanges, TheLimitsAreTheControlsOnes) {
    const int expected[kFieldCount] = {1,  1,  1,  1,  15,   15, 63, 63, 15, 15, 15, 15,
                                       15, 15, 15, 15, 1023, 7,  1,  7,  8,  3,  3};
    for (int k = 1; k <= kFieldCount; ++k) EXPECT_EQ(fieldMaximum(k), expected[k - 1]) << kFieldNames[k - 1];
    bool locked[kFieldCount] = {};
    std::string error;
    EXPECT_TRUE(parseFieldList("carAttack,octave", locked, &error));
    EXPECT_TRUE(locked[9] && locked[17]);
    EXPECT_FALSE(parseFieldList("carAttack,Octave", locked, &error));
    EXPECT_NE(error.find("'Octave'"), std::string::npos);
}

TEST(Mutate, LockedFieldsNeverChangeOverManyMutations) {
    DesignRandom pick(3);
    for (int round = 0; round < 20; ++round) {
        bool locked[kFieldCount] = {};
        for (int k = 0; k < kFieldCount; ++k) locked[k] = pick.chance(0.4);
        const EffectRecord start = drawRecipe(kRecipes[round % kRecipeCount], round);
        EffectRecord r = start;
        for (int step = 0; step < 200; ++step) {
            r = mutateRecord(r, pick.unit(), locked, pick.next());
            for (int k = 1; k <= kFieldCount; ++k) {
                if (locked[k - 1]) {
                    ASSERT_EQ(effectField(r, k), effectField(start, k)) << kFieldNames[k - 1];
                }
            }
            ASSERT_EQ(r.channel, start.channel);
            expectValidAndKeptByABank(r);
        }
    }
}

TEST(Mutate, TheAmountScalesHowManyFieldsChangeAndHowFar) {
    const bool none[kFieldCount] = {};
    const EffectRecord start = drawRecipe(*findRecipe("laser"), 9);
    EXPECT_EQ(mutateRecord(start, 0, none, 1), start);
    double fields[3] = {}, fnumStep[3] = {};
    const double amounts[3] = {0.05, 0.3, 1.0};
    for (int a = 0; a < 3; ++a)
        for (uint64_t seed = 1; seed <= 200; ++seed) {
            EffectRecord r = mutateRecord(start, amounts[a], none, seed);
            EXPECT_GE(changedFields(start, r), 1);
            fields[a] += changedFields(start, r) / 200.0;
            fnumStep[a] += std::abs(r.frequencyNumber - start.frequencyNumber) / 200.0;
        }
    // round(a x 22) fields: 1, 7 and 22 (a few draws may land back).
    EXPECT_NEAR(fields[0], 1, 0.01);
    EXPECT_NEAR(fields[1], 7, 0.3);
    EXPECT_GT(fields[2], 20);
    EXPECT_LT(fnumStep[0] * 10, fnumStep[1]);
    EXPECT_LT(fnumStep[1] * 2, fnumStep[2]);
}

TEST(Random, DrawsEveryUnlockedFieldInItsRangeAndKeepsTheLockedOnes) {
    bool locked[kFieldCount] = {};
    locked[9] = locked[16] = locked[20] = true;  // carAttack, frequencyNumber, channel
    EffectRecord start = drawRecipe(*findRecipe("bell"), 5);
    start.channel = 4;
    int seen[kFieldCount][1024] = {};
    for (uint64_t seed = 1; seed <= 400; ++seed) {
        EffectRecord r = randomRecord(start, locked, seed);
        expectValidAndKeptByABank(r);
        EXPECT_TRUE(recordCanSound(r));
        EXPECT_EQ(r.carAttack, start.carAttack);
        EXPECT_EQ(r.frequencyNumber, start.frequencyNumber);
        EXPECT_EQ(r.channel, 4);
        for (int k = 1; k <= kFieldCount; ++k) ++seen[k - 1][effectField(r, k)];
    }
    // Both ends of every small range come up.
    for (int k = 1; k <= kFieldCount; ++k) {
        if (!locked[k - 1] && fieldMaximum(k) <= 15) {
            EXPECT_TRUE(seen[k - 1][0] > 0 && seen[k - 1][fieldMaximum(k)] > 0) << kFieldNames[k - 1];
        }
    }
    // A draw that could not sound is drawn again: with the carrier's attack
    // locked at 0 only the additive connection with a starting modulator
    // is left, and only connection and modAttack are drawn.
    start.carAttack = 0;
    bool allBut[kFieldCount];
    for (int k = 0; k < kFieldCount; ++k) allBut[k] = k != 18 && k != 8;
    for (uint64_t seed = 1; seed <= 50; ++seed) {
        EffectRecord r = randomRecord(start, allBut, seed);
        EXPECT_TRUE(r.connection == 1 && r.modAttack > 0 && r.carAttack == 0);
    }
}

// What an amount means, over a table of 100 effects (ten seeds of each
// category): at 0.1 the note (the carrier's frequency, as info gives it)
// never moves and the brightness stays within a third of an octave for 90
// of them or more (measured: 94); at 0.3 the note moves by at most 48 x
// 0.3^2 = 4.3 semitones. The pitch lock keeps the note at any amount.
TEST(Mutate, ATenthKeepsTheNoteAndTheBrightnessNearAndThePitchLockHoldsAtAnyAmount) {
    const bool none[kFieldCount] = {};
    bool pitch[kFieldCount] = {};
    std::string error;
    ASSERT_TRUE(parseFieldList("pitch", pitch, &error));
    auto brightness = [](const EffectRecord& r) {
        EffectSound sound;
        renderRecord(r, "nuked", kOplNativeRateHz, 0, &sound);
        return measureFeatures(monoOf(sound)).centroidHz;
    };
    int near = 0, effects = 0;
    for (const Recipe& recipe : kRecipes)
        for (uint64_t seed = 1; seed <= 10; ++seed) {
            SCOPED_TRACE(std::string(recipe.name) + " seed " + std::to_string(seed));
            const EffectRecord start = drawRecipe(recipe, seed);
            const EffectRecord small = mutateRecord(start, 0.1, none, seed * 31);
            EXPECT_EQ(carrierHz(small), carrierHz(start));
            near += std::fabs(std::log2(brightness(small) / brightness(start))) <= 1.0 / 3;
            ++effects;
            const EffectRecord more = mutateRecord(start, 0.3, none, seed * 37);
            EXPECT_LE(std::fabs(12 * std::log2(carrierHz(more) / carrierHz(start))), 48 * 0.09 + 0.05);
            for (double amount : {0.3, 1.0})
                EXPECT_EQ(carrierHz(mutateRecord(start, amount, pitch, seed * 41)), carrierHz(start)) << amount;
        }
    std::printf("a tenth: %d of %d effects within a third of an octave of brightness\n", near, effects);
    EXPECT_GE(near, 90);
}

// random without --wild: every draw (from any start, 100 seeds) ends within
// 3 s, its loudest 10 ms come within 12 dB of the chip's loudest note, its
// wave forms are sines and its channel is the slot's; check finds neither
// a wave form an OPL2 would not play nor an effect that never ends.
TEST(Random, UsableDrawsAreShortLoudSinesOnTheirOwnChannel) {
    const bool none[kFieldCount] = {};
    EffectRecord start = drawRecipe(*findRecipe("bell"), 5);
    start.channel = 4;
    double longest = 0, quietest = 0;
    for (uint64_t seed = 1; seed <= 100; ++seed) {
        SCOPED_TRACE(seed);
        const EffectRecord r = usableRandomRecord(start, none, seed);
        expectValidAndKeptByABank(r);
        EXPECT_EQ(r.channel, 4);
        EXPECT_EQ(r.modWaveForm, 0);
        EXPECT_EQ(r.carWaveForm, 0);
        EffectSound sound;
        renderRecord(r, "nuked", kOplNativeRateHz, 0, &sound);
        const double seconds = static_cast<double>(sound.soundFrames) / kOplNativeRateHz;
        const double level = loudestFrameDb(monoOf(sound));
        EXPECT_LT(seconds, kUsableSeconds);
        EXPECT_GE(level, kUsableLevelDb);
        longest = std::max(longest, seconds);
        quietest = std::min(quietest, level);
        for (const Finding& f : recordFindings(r, 1))
            EXPECT_TRUE(f.kind != FindingKind::waveForm && f.kind != FindingKind::neverEnds) << f.text;
    }
    std::printf("longest %.2f s, quietest %.1f dB\n", longest, quietest);
    // The same seed gives the same draw; the locked fields stay.
    bool locked[kFieldCount] = {};
    locked[16] = true;  // frequencyNumber
    start.frequencyNumber = 999;
    EXPECT_EQ(usableRandomRecord(start, locked, 77), usableRandomRecord(start, locked, 77));
    EXPECT_EQ(usableRandomRecord(start, locked, 77).frequencyNumber, 999);
}

}  // namespace
