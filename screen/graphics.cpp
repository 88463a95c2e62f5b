// The drawing primitives over the display's 640x480 colour indices. Nothing
// here writes a pixel outside the screen; coordinates are taken as signed
// 16-bit values and worked on in 32 bits, so no sum of them can wrap.
#include "screen/graphics.h"

#include "machine/module_reset.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

ScreenPoint lastPoint = {0, 0};

namespace {
const ModuleReset reset("graphics", [] { lastPoint = {0, 0}; });
}  // namespace

const uint8_t RomFont[256][8] = {
#include "rom_font.inc"
};

void enterGraphicsMode() { displaySetMode(DisplayMode::graphics640x480x16); }
void enterTextMode() { displaySetMode(DisplayMode::text80); }

namespace {

bool onScreen(int32_t x, int32_t y) { return x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight; }

uint8_t& pixelAt(uint8_t* screen, int32_t x, int32_t y) { return screen[y * kScreenWidth + x]; }

uint8_t colourIndex(int16_t colour) { return static_cast<uint8_t>(colour & 15); }

// Traces the pixels of a line by the editor's line rule: always from the end
// with the smaller x (a vertical line from its first point), with an error
// term in steps of 4. Each traced pixel takes the next bit of the style,
// bit 15 first, and is set only when that bit is 1 and it lies on the screen.
void traceLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int16_t colour, uint16_t style) {
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const int32_t dx = x2 - x1;
    const int32_t dy = std::abs(y2 - y1);
    const int32_t step = y2 >= y1 ? 1 : -1;
    const uint8_t c = colourIndex(colour);
    uint8_t* const screen = displayPixels();
    int bit = 15;
    int32_t x = x1, y = y1;
    auto plot = [&] {
        if ((style >> bit) & 1) {
            if (onScreen(x, y)) pixelAt(screen, x, y) = c;
        }
        bit = bit == 0 ? 15 : bit - 1;
    };
    if (dx == 0) {
        for (int32_t i = 0; i <= dy; ++i, y += step) plot();
    } else if (dy < dx) {
        int32_t e = 4 * dy - dx;
        for (int32_t i = 0; i <= dx; ++i) {
            plot();
            if (e < 0) {
                e += 4 * dy;
            } else {
                e += 4 * (dy - dx);
                y += step;
            }
            ++x;
        }
    } else {
        int32_t e = 4 * dx - dy;
        for (int32_t i = 0; i <= dy; ++i) {
            plot();
            if (e < 0) {
                e += 4 * dx;
            } else {
                e += 4 * (dx - dy);
                ++x;
            }
            y += step;
        }
    }
}

// Fills the inclusive rectangle, limited to the screen.
void fillClipped(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int16_t colour) {
    int32_t left = std::max(std::min(x1, x2), 0);
    int32_t right = std::min(std::max(x1, x2), kScreenWidth - 1);
    int32_t top = std::max(std::min(y1, y2), 0);
    int32_t bottom = std::min(std::max(y1, y2), kScreenHeight - 1);
    const uint8_t c = colourIndex(colour);
    uint8_t* const screen = displayPixels();
    for (int32_t y = top; y <= bottom; ++y)
        for (int32_t x = left; x <= right; ++x) pixelAt(screen, x, y) = c;
}

int32_t rowBytes(int32_t w) { return (w + 7) / 8; }

}  // namespace

void drawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour, uint16_t style) {
    traceLine(x1, y1, x2, y2, colour, style);
    lastPoint = {x2, y2};
}

void drawLineTo(int16_t x2, int16_t y2, int16_t colour) { drawLine(lastPoint.x, lastPoint.y, x2, y2, colour); }

void drawBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
    traceLine(x1, y2, x2, y2, colour, kSolidStyle);  // bottom
    traceLine(x1, y1, x2, y1, colour, kSolidStyle);  // top
    traceLine(x2, y1, x2, y2, colour, kSolidStyle);  // right
    traceLine(x1, y1, x1, y2, colour, kSolidStyle);  // left
    lastPoint = {x2, y2};
}

void fillBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
    fillClipped(x1, y1, x2, y2, colour);
    lastPoint = {x2, y2};
}

// A span fill: each span of the region is coloured when it is found, so no
// pixel is taken twice and the stack of pending spans never holds more than
// one entry per coloured run (at most 320 per row).
void floodFill(int16_t seedX, int16_t seedY, int16_t colour) {
    lastPoint = {seedX, seedY};
    const uint8_t c = colourIndex(colour);
    uint8_t* const screen = displayPixels();
    if (!onScreen(seedX, seedY) || pixelAt(screen, seedX, seedY) == c) return;

    struct Span {
        int16_t y, left, right;
    };
    std::vector<Span> pending;
    // Colours the run of non-border pixels of row y through x and notes it.
    auto takeRun = [&](int32_t x, int32_t y) {
        int32_t left = x, right = x;
        while (left > 0 && pixelAt(screen, left - 1, y) != c) --left;
        while (right < kScreenWidth - 1 && pixelAt(screen, right + 1, y) != c) ++right;
        for (int32_t i = left; i <= right; ++i) pixelAt(screen, i, y) = c;
        pending.push_back({static_cast<int16_t>(y), static_cast<int16_t>(left), static_cast<int16_t>(right)});
        return right;
    };
    takeRun(seedX, seedY);
    while (!pending.empty()) {
        Span s = pending.back();
        pending.pop_back();
        for (int32_t ny : {s.y - 1, s.y + 1}) {
            if (ny < 0 || ny >= kScreenHeight) continue;
            for (int32_t x = s.left; x <= s.right; ++x)
                if (pixelAt(screen, x, ny) != c) x = takeRun(x, ny);
        }
    }
}

void drawText(int16_t x, int16_t y, const std::string& text, int16_t colour) {
    if (text.empty()) return;
    const int32_t n = static_cast<int32_t>(text.size());
    for (int32_t k = 0; k < n; ++k) {
        const int32_t left = x + 8 * k;
        if (left >= kScreenWidth) break;  // this glyph and every later one lie beyond the right edge
        const uint8_t* glyph = RomFont[static_cast<unsigned char>(text[k])];
        for (int32_t j = 0; j < 8; ++j)
            traceLine(left, y + j, left + 8, y + j, colour, static_cast<uint16_t>(glyph[j] * 128));
    }
    // The end of the last glyph row, as the last line drawn would leave it.
    lastPoint = {static_cast<int16_t>(x + 8 * n), static_cast<int16_t>(y + 7)};
}

size_t savedRectWords(int w, int h) { return 2 + 2 * static_cast<size_t>((w + 7) / 8) * h; }

bool saveRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t* array, size_t arrayWords) {
    const int32_t left = std::min(x1, x2), top = std::min(y1, y2);
    const int32_t w = std::abs(int32_t{x2} - x1) + 1, h = std::abs(int32_t{y2} - y1) + 1;
    if (array == nullptr || !onScreen(left, top) || !onScreen(left + w - 1, top + h - 1)) return false;
    if (arrayWords < savedRectWords(w, h)) return false;

    // The layout is defined in bytes, whatever the byte order of the words.
    uint8_t* bytes = reinterpret_cast<uint8_t*>(array);
    bytes[0] = static_cast<uint8_t>(w & 0xFF);
    bytes[1] = static_cast<uint8_t>(w >> 8);
    bytes[2] = static_cast<uint8_t>(h & 0xFF);
    bytes[3] = static_cast<uint8_t>(h >> 8);
    const int32_t rb = rowBytes(w);
    uint8_t* const screen = displayPixels();
    for (int32_t r = 0; r < h; ++r) {
        uint8_t* row = bytes + 4 + r * 4 * rb;
        for (int32_t i = 0; i < 4 * rb; ++i) row[i] = 0;
        for (int32_t i = 0; i < w; ++i) {
            const uint8_t colour = pixelAt(screen, left + i, top + r);
            const uint8_t mask = static_cast<uint8_t>(0x80 >> (i % 8));
            for (int p = 0; p < 4; ++p)
                if ((colour >> p) & 1) row[p * rb + i / 8] |= mask;
        }
    }
    lastPoint = {x2, y2};
    return true;
}

bool restoreRect(int16_t x, int16_t y, const uint16_t* array, RestoreMode mode) {
    if (array == nullptr) return false;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(array);
    const int32_t w = static_cast<int16_t>(bytes[0] | bytes[1] << 8);
    const int32_t h = static_cast<int16_t>(bytes[2] | bytes[3] << 8);
    if (w < 1 || h < 1 || !onScreen(x, y) || !onScreen(x + w - 1, y + h - 1)) return false;

    const int32_t rb = rowBytes(w);
    uint8_t* const screen = displayPixels();
    for (int32_t r = 0; r < h; ++r) {
        const uint8_t* row = bytes + 4 + r * 4 * rb;
        for (int32_t i = 0; i < w; ++i) {
            const uint8_t mask = static_cast<uint8_t>(0x80 >> (i % 8));
            uint8_t colour = 0;
            for (int p = 0; p < 4; ++p)
                if (row[p * rb + i / 8] & mask) colour |= static_cast<uint8_t>(1 << p);
            uint8_t& pixel = pixelAt(screen, x + i, y + r);
            pixel = mode == RestoreMode::copy ? colour : static_cast<uint8_t>(pixel ^ colour);
        }
    }
    lastPoint = {x, y};
    return true;
}
