// The generator's recipes: every effect they make is a valid record that a
// bank keeps as it is, the same seed gives the same effect, each recipe's
// effects fall in the feature ranges it documents, and the documented
// ranges tell every two categories apart.
#include <gtest/gtest.h>

#include <cmath>

#include "files/bank_file.h"
#include "opl/opl_emulator.h"
#include "sound/register_string.h"
#include "tools/sfxtool/design/design_adapters.h"
#include "tools/sfxtool/design/field_ranges.h"
#include "tools/sfxtool/design/recipes.h"

namespace {

// A table of seeds: small ones, and large ones far from any the ranges were
// measured on.
const uint64_t kSeeds[] = {1, 2, 3, 4, 5, 42, 777, 123456789, 1ull << 40, 0xFFFFFFFFFFFFFFFFull};

TEST(Recipes, EveryRecipeReadsAndStaysWithinTheFieldsRanges) {
    for (const Recipe& recipe : kRecipes) {
        SCOPED_TRACE(recipe.name);
        FieldDraw draws[kFieldCount];
        std::string error;
        ASSERT_TRUE(recipeDraws(recipe, draws, &error)) << error;
        for (int k = 1; k <= kFieldCount; ++k) {
            EXPECT_GE(draws[k - 1].low, 0) << kFieldNames[k - 1];
            EXPECT_LE(draws[k - 1].high, fieldMaximum(k)) << kFieldNames[k - 1];
        }
        // Sines only, so that a plain OPL2 plays them as the emulator does.
        EXPECT_EQ(draws[21].high, 0);
        EXPECT_EQ(draws[22].high, 0);
    }
}

TEST(Recipes, EveryEffectIsValidAndABankLineKeepsItAsItIs) {
    for (const Recipe& recipe : kRecipes)
        for (uint64_t seed : kSeeds) {
            SCOPED_TRACE(std::string(recipe.name) + " seed " + std::to_string(seed));
            EffectRecord r = drawRecipe(recipe, seed);
            std::string problem;
            EXPECT_TRUE(recordInRange(r, &problem)) << problem;
            EffectRecord back{};
            decodeBankLine(encodeRecord(r), &back);
            EXPECT_EQ(back, r);
            EXPECT_TRUE(recordCanSound(r));
        }
}

TEST(Recipes, TheSameSeedGivesTheSameEffectAndOthersDiffer) {
    for (const Recipe& recipe : kRecipes) {
        SCOPED_TRACE(recipe.name);
        int differ = 0;
        for (uint64_t seed : kSeeds) {
            EXPECT_EQ(drawRecipe(recipe, seed), drawRecipe(recipe, seed));
            differ += !(drawRecipe(recipe, seed) == drawRecipe(recipe, seed + 1));
        }
        EXPECT_GE(differ, 9);
    }
    // The numbers come from std::mt19937_64 (its sequence is the C++
    // standard's) through our own mapping, so this effect is the same on
    // every system and with every standard library.
    EffectRecord pickup = drawRecipe(*findRecipe("pickup"), 42);
    EffectRecord expected{};
    expected.modMultiplier = 1;
    expected.carMultiplier = 1;
    expected.modAttenuation = 27;
    expected.modAttack = 15;
    expected.carAttack = 15;
    expected.modDecay = 5;
    expected.carDecay = 7;
    expected.modSustain = 3;
    expected.carSustain = 5;
    expected.modRelease = 6;
    expected.carRelease = 7;
    expected.frequencyNumber = 733;
    expected.octave = 5;
    expected.feedback = 1;
    EXPECT_EQ(pickup, expected);
}

class RecipeFeatures : public ::testing::TestWithParam<int> {};

TEST_P(RecipeFeatures, EveryEffectFallsInTheDocumentedRanges) {
    const Recipe& recipe = kRecipes[GetParam()];
    for (uint64_t seed : kSeeds) {
        EffectSound sound;
        ASSERT_TRUE(renderRecord(drawRecipe(recipe, seed), "nuked", kOplNativeRateHz, 0, &sound));
        SoundFeatures f = measureFeatures(monoOf(sound));
        for (int i = 0; i < kFeatureCount; ++i)
            EXPECT_TRUE(recipe.features[i].contains(featureValue(f, i)))
                << recipe.name << " seed " << seed << ": " << kFeatureNames[i] << " " << featureValue(f, i)
                << " is not " << recipe.features[i].low << " to " << recipe.features[i].high;
    }
}

INSTANTIATE_TEST_SUITE_P(Categories, RecipeFeatures, ::testing::Range(0, kRecipeCount),
                         [](const ::testing::TestParamInfo<int>& info) { return kRecipes[info.param].name; });

// One note cannot glide or repeat, but two operators can move its
// brightness: a laser's falls (its modulator decays fast), a jump's and a
// power-up's rise (their modulator swells after the carrier). Over the
// seeds 1 to 2000 every laser falls by 1.6 octaves or more, and 96% of the
// jumps and 91% of the power-ups rise by 0.3 octaves or more; here the
// table of seeds.
TEST(Recipes, LaserJumpAndPowerupMoveTheirBrightnessTheirOwnWay) {
    for (const auto& [name, falls] :
         {std::pair("laser", true), std::pair("jump", false), std::pair("powerup", false)}) {
        SCOPED_TRACE(name);
        int moving = 0;
        for (uint64_t seed : kSeeds) {
            EffectSound sound;
            ASSERT_TRUE(renderRecord(drawRecipe(*findRecipe(name), seed), "nuked", kOplNativeRateHz, 0, &sound));
            const double move = measureFeatures(monoOf(sound)).brightnessMove_oct;
            moving += falls ? move <= -1 : move >= 0.3;
        }
        EXPECT_GE(moving, falls ? 10 : 8);
    }
}

TEST(Recipes, EveryTwoCategoriesHaveAFeatureWhoseRangesDoNotOverlap) {
    for (int a = 0; a < kRecipeCount; ++a)
        for (int b = a + 1; b < kRecipeCount; ++b) {
            bool apart = false;
            for (int i = 0; i < kFeatureCount; ++i) {
                const FeatureRange &x = kRecipes[a].features[i], &y = kRecipes[b].features[i];
                apart = apart || x.high < y.low || y.high < x.low;
            }
            EXPECT_TRUE(apart) << kRecipes[a].name << " and " << kRecipes[b].name;
        }
}

TEST(Recipes, ANoteNeverKeyedOffStillEndsBecauseTheReleaseFollowsTheDecay) {
    // The effects' lengths rest on this: with the EG-type bit 0, which the
    // editor always writes, the chip goes from the sustain level on at the
    // release rate while the key is still down. Release rate 0 holds the
    // sustain level instead.
    EffectRecord r = drawRecipe(*findRecipe("pickup"), 1);
    auto levelAt = [&](int releaseRate, double seconds) {
        r.carRelease = static_cast<int16_t>(releaseRate);
        EffectSound sound;
        renderRecord(r, "nuked", kOplNativeRateHz, seconds + 0.05, &sound);
        double sum = 0;
        const size_t from = static_cast<size_t>(seconds * kOplNativeRateHz);
        for (size_t i = from; i < sound.samples.size(); ++i) sum += double(sound.samples[i]) * sound.samples[i];
        return std::sqrt(sum / static_cast<double>(sound.samples.size() - from));
    };
    EXPECT_GT(levelAt(0, 3.0), 300);  // still at the sustain level after 3 s
    EXPECT_LT(levelAt(8, 1.0), 3);    // gone within a second
}

}  // namespace
