#include "tools/sfxtool/design/variation.h"

#include <cmath>
#include <vector>

#include "tools/sfxtool/design/design_adapters.h"
#include "tools/sfxtool/design/design_random.h"
#include "tools/sfxtool/design/field_ranges.h"

EffectRecord mutateRecord(const EffectRecord& r, double amount, const bool locked[kFieldCount], uint64_t seed) {
    EffectRecord out = r;
    if (amount <= 0) return out;
    amount = std::min(amount, 1.0);
    std::vector<int> open;
    for (int k = 1; k <= kFieldCount; ++k)
        if (!locked[k - 1] && k != kChannelField) open.push_back(k);
    if (open.empty()) return out;
    DesignRandom random(seed);
    const int count = std::max(1, static_cast<int>(std::lround(amount * static_cast<double>(open.size()))));
    for (int i = 0; i < count; ++i) {
        // The first i places hold the fields picked so far.
        std::swap(open[i], open[random.between(i, static_cast<int>(open.size()) - 1)]);
        const int k = open[i];
        const int max = fieldMaximum(k);
        const int v = effectField(out, k);
        const int step = random.between(1, std::max(1, static_cast<int>(std::lround(amount * max))));
        const bool up = random.chance(0.5);
        int moved = up ? v + step : v - step;
        if (moved < 0 || moved > max) moved = up ? v - step : v + step;
        if (moved < 0 || moved > max) moved = v == max ? 0 : max;
        effectField(out, k) = static_cast<int16_t>(moved);
    }
    return out;
}

EffectRecord randomRecord(const EffectRecord& r, const bool locked[kFieldCount], uint64_t seed) {
    DesignRandom random(seed);
    EffectRecord out = r;
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (int k = 1; k <= kFieldCount; ++k)
            if (!locked[k - 1]) effectField(out, k) = static_cast<int16_t>(random.between(0, fieldMaximum(k)));
        if (recordCanSound(out)) break;
    }
    return out;
}
