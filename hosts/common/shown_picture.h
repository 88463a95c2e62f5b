// What a host puts on show of the PC's screen: the colour indices through
// the palette, with the mouse driver's arrow on top, and which parts of the
// picture have to be put on show again after the program has drawn or the
// pointer has moved. Both the desktop window and the web page show the
// screen through it; how a host scales and presents the picture is its own.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/platform.h"

// The mouse pointer: the classic arrow, its tip at the hot spot (0, 0).
constexpr int kPointerWidth = 12;
constexpr int kPointerHeight = 19;

struct ScreenPosition {
    int16_t x, y;
    bool operator==(const ScreenPosition&) const = default;
};

// A rectangle of screen pixels, both corners included.
struct ScreenArea {
    int left, top, right, bottom;
    bool operator==(const ScreenArea&) const = default;
};
// The pixels the pointer covers with its tip at the position, cut at the
// screen's edge.
ScreenArea pointerArea(ScreenPosition tip);
// Joins the areas that overlap or touch into their bounding box, until none
// do; returns how many are left at the front of the array.
int mergeScreenAreas(ScreenArea* areas, int count);

// The 16 colours of the palette as 0xAARRGGBB.
void paletteArgb(uint32_t colours[16]);

// The shown picture, rows firstRow to lastRow of it: each pixel's colour
// index through the colours (any 32-bit pixel format), then the pointer
// with its tip at (x, y) when showPointer, in colours 0 and 15, cut at the
// screen's edge. image holds 640x480 pixels; other rows stay as they are.
void composeScreenRows(const uint8_t* indices, const uint32_t colours[16], bool showPointer, int pointerX, int pointerY,
                       int firstRow, int lastRow, uint32_t* image);

// The picture a host has on show and what changed since.
class ShownPicture {
public:
    // At most this many areas change at once: the band of rows the program
    // drew in, and the places the pointer left and took.
    static constexpr int kMaxAreas = 3;

    ShownPicture();
    // Brings the picture up to date with the screen (in the given mode) and
    // the pointer (shown or not, at the position), in the host's colours:
    // fills areas with the parts of the picture that changed and returns how
    // many. All of it changes when whole is set (the host lost its picture)
    // or the mode is another than last time; *wholePicture says so.
    int update(const uint8_t* screen, DisplayMode mode, bool pointer, ScreenPosition at, bool whole,
               const uint32_t colours[16], ScreenArea areas[kMaxAreas], bool* wholePicture);
    // The picture at scale 1, 640x480 pixels in the host's colours.
    const uint32_t* pixels() const { return image.data(); }

private:
    std::vector<uint8_t> shownScreen;
    std::vector<uint32_t> image;
    bool shownPointer = false;
    ScreenPosition shownPointerAt{-1, -1};
    DisplayMode shownMode = DisplayMode::text80;
};
