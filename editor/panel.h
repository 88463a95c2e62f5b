// The values of the current effect as bars and numbers in the value bars.
#pragma once

#include <cstdint>

// The length of the bar for value v of control index c of kControls, capped
// (computed wider than 16 bits, so a value from a hand-edited bank cannot
// overflow it).
int32_t barLength(int control, int32_t value);
void drawPanel();
