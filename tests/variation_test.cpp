// mutate and random: never outside the fields' ranges, never a locked
// field, amount scaling how much changes, and fields.
#include <gtest/gtest.h>

#include <cmath>

#include "files/bank_file.h"
#include "sound/register_string.h"
#include "tools/sfxtool/design/design_adapters.h"
#include "tools/sfxtool/design/design_random.h"
#include "tools/sfxtool/design/field_ranges.h"
#include "tools/sfxtool/design/recipes.h"
#include "tools/sfxtool/design/variation.h"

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

}  // namespace
