// Probes of a 640x480 screen of colour indices for the screen tests.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "machine/platform.h"
#include "screen/graphics.h"

using Pixel = std::pair<int, int>;  // x, y

inline int pixelOf(const std::vector<uint8_t>& screen, int x, int y) { return screen[y * kScreenWidth + x]; }

// The pixels a text sets, worked out from the glyph table alone: glyph bit 7
// of row j of character k lands at (x + 8k + 1, y + j), bit 0 at x + 8k + 8.
inline std::set<Pixel> glyphPixels(int x, int y, const std::string& text) {
    std::set<Pixel> pixels;
    for (size_t k = 0; k < text.size(); ++k)
        for (int j = 0; j < 8; ++j)
            for (int b = 7; b >= 0; --b)
                if ((RomFont[static_cast<unsigned char>(text[k])][j] >> b) & 1) {
                    int px = x + 8 * static_cast<int>(k) + 1 + (7 - b), py = y + j;
                    if (px >= 0 && px < kScreenWidth && py >= 0 && py < kScreenHeight) pixels.insert({px, py});
                }
    return pixels;
}

// Every pixel of the rectangle (inclusive) that has the colour.
inline std::set<Pixel> pixelsOfColour(const std::vector<uint8_t>& screen, int colour, int x1 = 0, int y1 = 0,
                                      int x2 = kScreenWidth - 1, int y2 = kScreenHeight - 1) {
    std::set<Pixel> pixels;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            if (pixelOf(screen, x, y) == colour) pixels.insert({x, y});
    return pixels;
}
