#include "tools/sfxtool/design/slot_effects.h"

#include "tools/sfxtool/design/variation.h"

EffectRecord generatedForSlot(const Recipe& recipe, uint64_t seed, const EffectRecord& slot) {
    EffectRecord r = drawRecipe(recipe, seed);
    if (slot.channel >= 0 && slot.channel <= 8) r.channel = slot.channel;
    return r;
}

std::string lockedOutOfRange(const EffectRecord& from, const bool locked[kFieldCount]) {
    for (int k = 1; k <= kFieldCount; ++k) {
        int v = effectField(from, k);
        if (!locked[k - 1] || (v >= 0 && v <= fieldMaximum(k))) continue;
        return std::string(kFieldNames[k - 1]) + " is " + std::to_string(v) + ", not 0 to " +
               std::to_string(fieldMaximum(k)) + ", and it is locked; unlock it to bring it into range";
    }
    return "";
}

EffectRecord variedEffect(const EffectRecord& from, bool random, double amount, const bool locked[kFieldCount],
                          uint64_t seed, bool wild) {
    const EffectRecord in = clampedRecord(from);
    if (!random) return mutateRecord(in, amount, locked, seed);
    return wild ? randomRecord(in, locked, seed) : usableRandomRecord(in, locked, seed);
}
