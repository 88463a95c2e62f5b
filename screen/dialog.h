// The one modal box of the program: a column of text rows, one of which the
// user picks with the keys or the mouse.
#pragma once

#include <cstdint>
#include <string>

// The most rows a box holds (the Copy To slot list).
constexpr int kMaxDialogRows = 26;

// rows[1] to rows[n] are the texts (rows[0] is not shown). Returns the picked
// row, or 0 for Esc. The pointer must be hidden on entry and is hidden on
// return; the screen is then exactly as it was.
int16_t showDialog(const std::string* rows, int16_t n, int16_t x, int16_t y, int16_t initialRow);
