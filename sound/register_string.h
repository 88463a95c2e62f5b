// The register string of an effect of the bank in memory. The text form
// itself, both ways, is the bank library's (bank/register_text.h).
#pragma once

#include <cstdint>

#include "bank/register_text.h"

// The register string of effect n of EffectTable.
RegisterString encodeEffect(int16_t effectNumber);
