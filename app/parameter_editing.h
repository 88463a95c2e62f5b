// The Fx number selector and the 23 parameter controls: a click on a left
// arrow steps the value down, on a right arrow up, and on the value bar sets
// it from the click's x.
#pragma once

#include <cstdint>

// One control's test: changes its value when (x, y) lies on it.
void controlClickTest(int control, int16_t x, int16_t y);
// The Fx number selector test (currentEffect).
void fxNumberSelectorTest(int16_t x, int16_t y);
// The 23 parameter control tests in their fixed order, each on the live
// pointer position.
void parameterControlTests();
