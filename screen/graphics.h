// The 640x480 screen of 16 colours and its drawing primitives: lines with a
// 16-bit style, boxes, filled boxes, a flood fill, text in the PC 8x8
// character set, and saving and restoring rectangles of the screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "machine/platform.h"

constexpr uint16_t kSolidStyle = 0xFFFF;

struct ScreenPoint {
    int16_t x, y;
};
// An inclusive rectangle of the screen.
struct ScreenBox {
    int16_t x1, y1, x2, y2;
};
// Where drawLineTo starts: the second point of the last line, box or filled
// box, the seed of a flood fill, or the end of the last glyph row drawn.
extern ScreenPoint lastPoint;

// The PC BIOS 8x8 glyphs, 8 bytes each, row 0 first, bit 7 leftmost.
extern const uint8_t RomFont[256][8];

void enterGraphicsMode();  // every pixel 0
void enterTextMode();      // 80 columns, 25 rows

void drawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour, uint16_t style = kSolidStyle);
void drawLineTo(int16_t x2, int16_t y2, int16_t colour);
void drawBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);
void fillBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);
void floodFill(int16_t x, int16_t y, int16_t colour);
void drawText(int16_t x, int16_t y, const std::string& text, int16_t colour);

// A SavedRect lives in a caller's array of 16-bit words: w, h, then for each
// row the four bit planes of ceil(w/8) bytes each.
enum class RestoreMode { copy, xorPixels };
// Words a SavedRect of w x h pixels needs: 2 + 2 * ceil(w/8) * h.
size_t savedRectWords(int w, int h);
// Both refuse (false, nothing written) when the array is too small or the
// image would not lie wholly on the screen.
bool saveRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t* array, size_t arrayWords);
bool restoreRect(int16_t x, int16_t y, const uint16_t* array, RestoreMode mode);
