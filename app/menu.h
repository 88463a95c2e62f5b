// The menu bar: Open, Save, Save As, Copy To and Quit.
#pragma once

#include <cstdint>

// Runs the command of the menu item whose x range holds x (the position at
// which the button was released), or nothing.
void menuBarTest(int16_t x);
