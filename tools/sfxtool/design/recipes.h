// The generator's categories: for each a recipe over the 23 fields and the
// ranges of the five features (features.h) that every effect it makes
// falls in, as measured over many seeds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bank/effect_record.h"
#include "tools/sfxtool/design/features.h"

struct FeatureRange {
    double low, high;
    bool contains(double v) const { return v >= low && v <= high; }
};

struct Recipe {
    const char* name;
    const char* summary;  // one line for --list
    // "FIELD LOW-HIGH" (drawn, each value equally likely) or "FIELD VALUE"
    // (fixed), separated by commas; every field not named is 0.
    const char* fields;
    FeatureRange features[kFeatureCount];  // in the order of kFeatureNames
};

constexpr int kRecipeCount = 10;
extern const Recipe kRecipes[kRecipeCount];

const Recipe* findRecipe(std::string_view name);

struct FieldDraw {
    int16_t low, high;
};
// The range each field is drawn from; false and *error when the recipe's
// text is wrong or leaves a field's valid range.
bool recipeDraws(const Recipe& recipe, FieldDraw draws[kFieldCount], std::string* error);

// The effect the recipe makes from a seed: fields 1 to 23 in order, each
// drawn field taking the next number of DesignRandom(seed).
EffectRecord drawRecipe(const Recipe& recipe, uint64_t seed);
