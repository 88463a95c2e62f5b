// Placeholder until the drawing primitives land.
#include "screen/graphics.h"

ScreenPoint lastPoint = {0, 0};
const uint8_t RomFont[256][8] = {
#include "rom_font.inc"
};
void enterGraphicsMode() { displaySetMode(DisplayMode::graphics640x480x16); }
void enterTextMode() { displaySetMode(DisplayMode::text80); }
void drawLine(int16_t, int16_t, int16_t, int16_t, int16_t, uint16_t) {}
void drawLineTo(int16_t, int16_t, int16_t) {}
void drawBox(int16_t, int16_t, int16_t, int16_t, int16_t) {}
void fillBox(int16_t, int16_t, int16_t, int16_t, int16_t) {}
void floodFill(int16_t, int16_t, int16_t) {}
void drawText(int16_t, int16_t, const std::string&, int16_t) {}
size_t savedRectWords(int w, int h) { return 2 + 2 * static_cast<size_t>((w + 7) / 8) * h; }
bool saveRect(int16_t, int16_t, int16_t, int16_t, uint16_t*, size_t) { return false; }
bool restoreRect(int16_t, int16_t, const uint16_t*, RestoreMode) { return false; }
