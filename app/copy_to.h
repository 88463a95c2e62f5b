// Copies an effect into another slot of the bank, asking first when the slot
// already holds an effect.
#pragma once

#include <cstdint>

// Empty when each of the fields other than connection and feedback is 0.
bool isEffectEmpty(int16_t effect);
void copyTo(int16_t source, int16_t target);
