#include "hosts/common/shown_picture.h"

#include <algorithm>
#include <cstring>

namespace {

// The arrow: B the black outline, W the white inside, blank see-through.
const char* const kPointerShape[kPointerHeight] = {
    "B           ", "BB          ", "BWB         ", "BWWB        ", "BWWWB       ", "BWWWWB      ", "BWWWWWB     ",
    "BWWWWWWB    ", "BWWWWWWWB   ", "BWWWWWWWWB  ", "BWWWWWWWWWB ", "BWWWWWWBBBBB", "BWWWBWWB    ", "BWWBBWWB    ",
    "BWB  BWWB   ", "BB   BWWB   ", "B     BWWB  ", "      BWWB  ", "       BB   ",
};

}  // namespace

ScreenArea pointerArea(ScreenPosition tip) {
    return {tip.x, tip.y, std::min(tip.x + kPointerWidth - 1, kScreenWidth - 1),
            std::min(tip.y + kPointerHeight - 1, kScreenHeight - 1)};
}

int mergeScreenAreas(ScreenArea* areas, int count) {
    auto touch = [](const ScreenArea& a, const ScreenArea& b) {
        return a.left <= b.right + 1 && b.left <= a.right + 1 && a.top <= b.bottom + 1 && b.top <= a.bottom + 1;
    };
    for (bool merged = true; merged;) {
        merged = false;
        for (int i = 0; i < count && !merged; ++i)
            for (int j = i + 1; j < count && !merged; ++j)
                if (touch(areas[i], areas[j])) {
                    areas[i] = {std::min(areas[i].left, areas[j].left), std::min(areas[i].top, areas[j].top),
                                std::max(areas[i].right, areas[j].right), std::max(areas[i].bottom, areas[j].bottom)};
                    areas[j] = areas[--count];
                    merged = true;
                }
    }
    return count;
}

void paletteArgb(uint32_t colours[16]) {
    for (int i = 0; i < 16; ++i) {
        const uint8_t* rgb = kVgaPalette[i];
        colours[i] = 0xFF000000u | static_cast<uint32_t>(rgb[0]) << 16 | static_cast<uint32_t>(rgb[1]) << 8 | rgb[2];
    }
}

void composeScreenRows(const uint8_t* indices, const uint32_t colours[16], bool showPointer, int pointerX, int pointerY,
                       int firstRow, int lastRow, uint32_t* image) {
    firstRow = std::max(firstRow, 0);
    lastRow = std::min(lastRow, kScreenHeight - 1);
    for (int y = firstRow; y <= lastRow; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            image[y * kScreenWidth + x] = colours[indices[y * kScreenWidth + x] & 15];
    if (!showPointer) return;
    for (int row = 0; row < kPointerHeight; ++row) {
        int y = pointerY + row;
        if (y < firstRow || y > lastRow) continue;
        for (int col = 0; col < kPointerWidth; ++col) {
            int x = pointerX + col;
            if (x < 0 || x >= kScreenWidth) continue;
            char c = kPointerShape[row][col];
            if (c == 'B') image[y * kScreenWidth + x] = colours[0];
            if (c == 'W') image[y * kScreenWidth + x] = colours[15];
        }
    }
}

ShownPicture::ShownPicture() : shownScreen(kScreenWidth * kScreenHeight, 0), image(kScreenWidth * kScreenHeight, 0) {}

int ShownPicture::update(const uint8_t* screen, DisplayMode mode, bool pointer, ScreenPosition at, bool whole,
                         const uint32_t colours[16], ScreenArea areas[kMaxAreas], bool* wholePicture) {
    const bool graphics = mode == DisplayMode::graphics640x480x16;
    pointer = pointer && graphics;
    const bool full = whole || mode != shownMode;
    *wholePicture = full;
    int count = 0;
    int top = 0, bottom = kScreenHeight - 1;
    if (full) {
        areas[count++] = {0, 0, kScreenWidth - 1, kScreenHeight - 1};
    } else if (graphics) {
        auto rowDiffers = [&](int y) {
            size_t offset = static_cast<size_t>(y) * kScreenWidth;
            return std::memcmp(&screen[offset], &shownScreen[offset], kScreenWidth) != 0;
        };
        while (top <= bottom && !rowDiffers(top)) ++top;
        while (bottom >= top && !rowDiffers(bottom)) --bottom;
        if (top <= bottom) areas[count++] = {0, top, kScreenWidth - 1, bottom};
        if (pointer != shownPointer || (pointer && !(at == shownPointerAt))) {
            if (shownPointer) areas[count++] = pointerArea(shownPointerAt);
            if (pointer) areas[count++] = pointerArea(at);
        }
        count = mergeScreenAreas(areas, count);
    }
    if (count == 0) return 0;

    if (graphics && top <= bottom) {
        size_t offset = static_cast<size_t>(top) * kScreenWidth;
        std::memcpy(&shownScreen[offset], &screen[offset], static_cast<size_t>(bottom - top + 1) * kScreenWidth);
    }
    for (int i = 0; i < count; ++i) {
        const ScreenArea& area = areas[i];
        if (graphics) {
            composeScreenRows(shownScreen.data(), colours, pointer, at.x, at.y, area.top, area.bottom, image.data());
        } else {
            // The text mode is only seen for a moment at the end: it shows black.
            std::fill_n(&image[static_cast<size_t>(area.top) * kScreenWidth],
                        static_cast<size_t>(area.bottom - area.top + 1) * kScreenWidth, colours[0]);
        }
    }
    shownMode = mode;
    shownPointer = pointer;
    shownPointerAt = at;
    return count;
}
