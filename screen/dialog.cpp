#include "screen/dialog.h"

#include <vector>

#include "screen/box_style.h"
#include "screen/graphics.h"
#include "screen/input.h"

int16_t showDialog(const std::string* rows, int16_t n, int16_t x, int16_t y, int16_t initialRow) {
    flushKeyboard();  // a key pressed before the box appeared must not act on it

    int16_t maxLen = 0;
    for (int16_t i = 1; i <= n; ++i) maxLen = std::max<int16_t>(maxLen, static_cast<int16_t>(rows[i].size()));
    const int16_t w = static_cast<int16_t>(8 * maxLen + 8);
    const int16_t h = static_cast<int16_t>(10 * n + 8);

    std::vector<uint16_t> background(savedRectWords(w + 1, h + 1));
    saveRect(x, y, static_cast<int16_t>(x + w), static_cast<int16_t>(y + h), background.data(), background.size());

    // The selection bar: a block of colour 6, put on a row with xor.
    std::vector<uint16_t> bar(savedRectWords(w - 7, 9));
    fillBox(static_cast<int16_t>(x + 4), static_cast<int16_t>(y + 4), static_cast<int16_t>(x + w - 4),
            static_cast<int16_t>(y + 13), kBoxBarColour);
    saveRect(static_cast<int16_t>(x + 4), static_cast<int16_t>(y + 4), static_cast<int16_t>(x + w - 4),
             static_cast<int16_t>(y + 12), bar.data(), bar.size());

    // An engraved frame: lit from the top right outside, the other way in.
    fillBox(x, y, static_cast<int16_t>(x + w), static_cast<int16_t>(y + h), kBoxFaceColour);
    drawLine(x, y, static_cast<int16_t>(x + w), y, kBoxLitColour);
    drawLine(static_cast<int16_t>(x + w), y, static_cast<int16_t>(x + w), static_cast<int16_t>(y + h), kBoxLitColour);
    drawLine(x, y, x, static_cast<int16_t>(y + h), kBoxShadeColour);
    drawLine(x, static_cast<int16_t>(y + h), static_cast<int16_t>(x + w - 1), static_cast<int16_t>(y + h),
             kBoxShadeColour);
    drawBox(static_cast<int16_t>(x + 3), static_cast<int16_t>(y + 3), static_cast<int16_t>(x + w - 3),
            static_cast<int16_t>(y + h - 3), kBoxShadeColour);
    drawLine(static_cast<int16_t>(x + 3), static_cast<int16_t>(y + 3), static_cast<int16_t>(x + 3),
             static_cast<int16_t>(y + h - 3), kBoxLitColour);
    drawLine(static_cast<int16_t>(x + 3), static_cast<int16_t>(y + h - 3), static_cast<int16_t>(x + w - 3),
             static_cast<int16_t>(y + h - 3), kBoxLitColour);

    for (int16_t i = 1; i <= n; ++i)
        drawText(static_cast<int16_t>(x + 5), static_cast<int16_t>(y + 5 + 10 * (i - 1)), rows[i], kBoxTextColour);

    mouseService(kMouseRead);
    int16_t selection = initialRow;
    int16_t previous = initialRow;
    bool finished = false;
    while (!finished) {
        if (selection < 1) selection = n;
        if (selection > n) selection = 1;
        const int16_t barX = static_cast<int16_t>(x + 4);
        const int16_t barY = static_cast<int16_t>(y + 4 + 10 * (selection - 1));
        restoreRect(barX, barY, bar.data(), RestoreMode::xorPixels);
        mouseService(kMouseShow);

        int16_t code;
        do {
            code = pollInput();
        } while (code == kInputNone);
        // The position used below is where the button was let go.
        waitForRelease();

        if (code == kInputLeftButton && x + 4 < MouseState.x && MouseState.x < x + w - 4 && y + 4 < MouseState.y &&
            MouseState.y < y + h - 4) {
            int16_t row = static_cast<int16_t>((MouseState.y - y + 6) / 10);
            selection = row;
            if (row == previous)
                code = kKeyEnter;
            else
                previous = row;
        }
        switch (code) {
        case kKeyUp:
        case '8': --selection; break;
        case kKeyDown:
        case '2': ++selection; break;
        case kKeyEnter: finished = true; break;
        case kKeyEsc:
            finished = true;
            selection = 0;
            break;
        default: break;
        }
        mouseService(kMouseHide);
        restoreRect(barX, barY, bar.data(), RestoreMode::xorPixels);
        previous = selection;
    }
    restoreRect(x, y, background.data(), RestoreMode::copy);
    return selection;
}
