#include "sound/effect_table.h"

#include "machine/module_reset.h"

EffectRecord EffectTable[kEffectCount];
int16_t currentEffect = 0;

namespace {
const ModuleReset reset("effect table", [] {
    for (EffectRecord& r : EffectTable) r = EffectRecord{};
    currentEffect = 0;
});
}  // namespace

void initEffectTable() {
    for (auto& r : EffectTable) r = EffectRecord{};
    EffectTable[0] = startEffect();
    currentEffect = 0;
}

void copyEffect(int16_t source, int16_t target) {
    if (source < 0 || source >= kEffectCount || target < 0 || target >= kEffectCount) return;
    EffectTable[target] = EffectTable[source];
}
