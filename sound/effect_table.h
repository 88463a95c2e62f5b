// The bank in memory: 26 effects, numbered 0 to 25, and the current one.
#pragma once

#include <cstdint>

#include "bank/effect_record.h"

extern EffectRecord EffectTable[kEffectCount];
extern int16_t currentEffect;

void initEffectTable();
void copyEffect(int16_t source, int16_t target);
