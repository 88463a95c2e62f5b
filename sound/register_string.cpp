#include "sound/register_string.h"

#include "sound/effect_table.h"

RegisterString encodeEffect(int16_t n) { return encodeRecord(EffectTable[n]); }
