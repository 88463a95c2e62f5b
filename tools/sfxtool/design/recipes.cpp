#include "tools/sfxtool/design/recipes.h"

#include <cctype>
#include <cstdlib>

#include "tools/sfxtool/design/design_random.h"
#include "tools/sfxtool/design/field_ranges.h"

// An effect is one note: its pitch cannot glide (vibrato only wavers it)
// and it cannot repeat, so a gesture such as a laser's fall or a jump's
// rise is suggested by the brightness, which the modulator's envelope moves.
// Carrier pitch = frequencyNumber x 49716 / 2^(20 - octave) x the
// multiplier's factor (0.5 for 0, 1 to 10, then 10, 12, 12, 15, 15). Every recipe keeps the wave forms at 0, the
// sine: a real OPL2 plays the others only once register 0x01 allows them,
// which the editor never writes. The channel is 0 (generate keeps the
// slot's own).
const Recipe kRecipes[kRecipeCount] = {
    {"pickup",
     "a coin or item picked up: short, high and bright",
     "modAttack 15, modDecay 5-6, modSustain 1-3, modRelease 6-7, modMultiplier 1-2, modAttenuation 18-28, "
     "carAttack 15, carDecay 6-7, carSustain 4-6, carRelease 7-8, carMultiplier 1-2, "
     "frequencyNumber 660-820, octave 5, feedback 0-1",
     {{120, 360}, {950, 2700}, {0, 5}, {2200, 8800}, {0.00055, 0.013}, {-2.1, 0.2}}},
    {"laser",
     "a shot: bright at first, its brightness falling fast",
     "modAttack 15, modDecay 9-11, modSustain 10-15, modRelease 8-10, modMultiplier 1-3, modAttenuation 0-8, "
     "carAttack 15, carDecay 6-7, carSustain 3-5, carRelease 6-7, carMultiplier 1, "
     "frequencyNumber 500-900, octave 4, feedback 4-6",
     {{200, 520}, {91, 720}, {0, 5}, {1500, 7100}, {0.0025, 0.13}, {-3.6, -1.5}}},
    {"explosion",
     "a blast: long, low and noisy",
     "modAttack 15, modDecay 3-5, modSustain 0-4, modRelease 3-5, modMultiplier 10-15, modAttenuation 0-4, "
     "carAttack 14-15, carDecay 4-5, carSustain 2-5, carRelease 4-5, carMultiplier 0-1, "
     "frequencyNumber 512-1023, octave 1-2, feedback 7",
     {{980, 3300}, {34, 1200}, {0, 5}, {6500, 8500}, {0.078, 0.7}, {-4.2, 0.2}}},
    {"powerup",
     "a power-up: a slow swell whose brightness keeps rising, with vibrato",
     "modAttack 2-3, modDecay 3-4, modSustain 0-1, modRelease 5-6, modMultiplier 1-2, modAttenuation 6-14, "
     "carAttack 4-5, carDecay 4-6, carSustain 1-3, carRelease 5-6, carMultiplier 1-2, carVibrato 1, "
     "frequencyNumber 660-900, octave 4, feedback 0-2",
     {{500, 1500}, {470, 1500}, {80, 220}, {770, 7100}, {2.2e-05, 0.0085}, {-0.7, 2.7}}},
    {"hit",
     "a hit or hurt: short, low and rough",
     "modAttack 15, modDecay 7-9, modSustain 2-6, modRelease 8-9, modMultiplier 4-9, modAttenuation 0-10, "
     "carAttack 15, carDecay 10-11, carSustain 3-6, carRelease 9-10, carMultiplier 1, "
     "frequencyNumber 512-1000, octave 3, feedback 5-7",
     {{27, 78}, {46, 11000}, {0, 5}, {4800, 9100}, {0.059, 0.86}, {-0.7, 0.4}}},
    {"jump",
     "a jump: a short tone in the middle whose brightness rises",
     "modAttack 5-6, modDecay 4-5, modSustain 0-1, modRelease 6-7, modMultiplier 1, modAttenuation 14-18, "
     "carAttack 10-11, carDecay 7-8, carSustain 3-5, carRelease 7-8, carMultiplier 1, "
     "frequencyNumber 500-900, octave 4",
     {{100, 270}, {350, 720}, {0, 11}, {610, 2500}, {2.1e-05, 0.0022}, {-0.2, 1.7}}},
    {"blip",
     "a menu select: a very short pure tick",
     "modAttack 15, modDecay 9, modSustain 4, modRelease 10, modMultiplier 1, modAttenuation 30-40, "
     "carAttack 15, carDecay 10-11, carSustain 6-9, carRelease 10-11, carMultiplier 1-2, "
     "frequencyNumber 520-1000, octave 5",
     {{13, 39}, {740, 4800}, {0, 5}, {1400, 4700}, {0.0038, 0.15}, {-0.1, 0.1}}},
    {"alarm",
     "an alarm: a long high tone that warbles",
     "modAttack 15, modDecay 2-3, modSustain 0-2, modRelease 3-4, modMultiplier 2, modAttenuation 16-24, "
     "carAttack 13-15, carSustain 0, carRelease 3-4, carMultiplier 1, carTremolo 1, carVibrato 1, modVibrato 1, "
     "frequencyNumber 660-1000, octave 5-6, feedback 0-2",
     {{1200, 4000}, {950, 3200}, {0, 11}, {2600, 13000}, {5.9e-05, 0.0043}, {-2.4, 0.7}}},
    {"bell",
     "a bell: a struck metallic tone that rings on",
     "modAttack 15, modDecay 4-5, modSustain 3-6, modRelease 3-4, modMultiplier 3-7, modAttenuation 10-20, "
     "carAttack 15, carDecay 3-4, carSustain 2-5, carRelease 3-4, carMultiplier 2, "
     "frequencyNumber 500-900, octave 3",
     {{1900, 4900}, {180, 720}, {0, 5}, {950, 7500}, {8e-05, 0.0043}, {-3, -0.8}}},
    {"engine",
     "an engine hum: a long low throbbing rumble",
     "modAttack 6-8, modSustain 0, modRelease 3-4, modMultiplier 1-3, modAttenuation 0-10, modTremolo 1, "
     "carAttack 6-8, carSustain 0, carRelease 3-4, carMultiplier 1, carTremolo 1, "
     "frequencyNumber 600-1000, octave 1, feedback 4-6",
     {{2400, 6600}, {54, 1500}, {15, 96}, {520, 7500}, {5.3e-05, 0.22}, {-4.7, -0.1}}},
};

const Recipe* findRecipe(std::string_view name) {
    for (const Recipe& r : kRecipes)
        if (name == r.name) return &r;
    return nullptr;
}

bool recipeDraws(const Recipe& recipe, FieldDraw draws[kFieldCount], std::string* error) {
    for (int k = 0; k < kFieldCount; ++k) draws[k] = {0, 0};
    for (std::string_view item : commaItems(recipe.fields)) {
        // "NAME RANGE": the first two words of the item.
        std::string_view rest = item;
        auto word = [&rest] {
            size_t from = 0, to = 0;
            while (from < rest.size() && std::isspace(static_cast<unsigned char>(rest[from]))) ++from;
            for (to = from; to < rest.size() && !std::isspace(static_cast<unsigned char>(rest[to]));) ++to;
            std::string_view w = rest.substr(from, to - from);
            rest.remove_prefix(to);
            return w;
        };
        const std::string_view name = word();
        const std::string range(word());
        int k = fieldNumber(name);
        char* end = nullptr;
        long low = std::strtol(range.c_str(), &end, 10);
        long high = low;
        if (*end == '-') high = std::strtol(end + 1, &end, 10);
        if (k == 0 || range.empty() || *end != '\0' || low < 0 || high < low || high > fieldMaximum(k)) {
            *error = std::string(recipe.name) + ": cannot use '" + std::string(item) + "'";
            return false;
        }
        draws[k - 1] = {static_cast<int16_t>(low), static_cast<int16_t>(high)};
    }
    return true;
}

EffectRecord drawRecipe(const Recipe& recipe, uint64_t seed) {
    FieldDraw draws[kFieldCount];
    std::string error;
    recipeDraws(recipe, draws, &error);  // the tests see that every recipe reads
    DesignRandom random(seed);
    EffectRecord r{};
    for (int k = 1; k <= kFieldCount; ++k) {
        const FieldDraw& d = draws[k - 1];
        effectField(r, k) = static_cast<int16_t>(d.low == d.high ? d.low : random.between(d.low, d.high));
    }
    return r;
}
