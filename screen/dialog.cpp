#include "screen/dialog.h"

#include <vector>

#include "screen/box_style.h"
#include "screen/graphics.h"
#include "screen/input.h"

namespace {

constexpr int kRowHeight = 10;

// Where the parts of a box lie, worked out once from its top left corner,
// its number of rows and its longest row.
struct DialogLayout {
    ScreenBox box;         // (x, y) to (x + 8 maxLen + 8, y + 10 n + 8)
    ScreenBox inner;       // the inner frame, 3 pixels in
    ScreenBox picks;       // a left click strictly inside it picks a row: 4 pixels in
    ScreenBox bar;         // the selection bar on row 1, 9 pixel rows
    int16_t textX, textY;  // the text of row 1
};

ScreenBox boxOf(int x1, int y1, int x2, int y2) {
    return {static_cast<int16_t>(x1), static_cast<int16_t>(y1), static_cast<int16_t>(x2), static_cast<int16_t>(y2)};
}

DialogLayout layOut(int x, int y, int rows, int maxLen) {
    const int right = x + 8 * maxLen + 8, bottom = y + kRowHeight * rows + 8;
    return {boxOf(x, y, right, bottom),
            boxOf(x + 3, y + 3, right - 3, bottom - 3),
            boxOf(x + 4, y + 4, right - 4, bottom - 4),
            boxOf(x + 4, y + 4, right - 4, y + 12),
            static_cast<int16_t>(x + 5),
            static_cast<int16_t>(y + 5)};
}

// The offset of row i (1 to n) from row 1.
int16_t rowOffset(int16_t i) { return static_cast<int16_t>(kRowHeight * (i - 1)); }

}  // namespace

int16_t showDialog(const std::string* rows, int16_t n, int16_t x, int16_t y, int16_t initialRow) {
    flushKeyboard();  // a key pressed before the box appeared must not act on it

    size_t maxLen = 0;
    for (int16_t i = 1; i <= n; ++i) maxLen = std::max(maxLen, rows[i].size());
    const DialogLayout d = layOut(x, y, n, static_cast<int>(maxLen));

    const std::vector<uint16_t> background = saveUnder(d.box);

    // The selection bar: a block of colour 6, put on a row with xor. It is
    // filled one row deeper than it is saved; the box drawn next covers that.
    fillBox(d.bar.x1, d.bar.y1, d.bar.x2, static_cast<int16_t>(d.bar.y2 + 1), kBoxBarColour);
    const std::vector<uint16_t> bar = saveUnder(d.bar);

    drawEngravedBox(d.box, d.inner);
    for (int16_t i = 1; i <= n; ++i)
        drawText(d.textX, static_cast<int16_t>(d.textY + rowOffset(i)), rows[i], kBoxTextColour);

    mouseService(kMouseRead);
    int16_t selection = initialRow;
    int16_t previous = initialRow;
    bool finished = false;
    while (!finished) {
        if (selection < 1) selection = n;
        if (selection > n) selection = 1;
        const int16_t barY = static_cast<int16_t>(d.bar.y1 + rowOffset(selection));
        restoreRect(d.bar.x1, barY, bar.data(), RestoreMode::xorPixels);
        mouseService(kMouseShow);

        int16_t code;
        do {
            code = pollInput();
        } while (code == kInputNone);
        // The position used below is where the button was let go.
        waitForRelease();

        const ScreenBox& p = d.picks;
        if (code == kInputLeftButton && p.x1 < MouseState.x && MouseState.x < p.x2 && p.y1 < MouseState.y &&
            MouseState.y < p.y2) {
            int16_t row = static_cast<int16_t>((MouseState.y - y + 6) / kRowHeight);
            selection = row;
            // Original, "The first click on a row sometimes only highlights
            // it": a click on the row last highlighted picks it. After a key
            // has wrapped the highlight round (Up on row 1, Down on row n),
            // previous holds 0 or n + 1, so the first click on the row shown
            // only highlights it.
            if (row == previous)
                code = kKeyEnter;
            else
                previous = row;
        }
        // "8" and "2" move the highlight too, so the keypad's arrows work with
        // Num Lock on; the digits typed on the main keys do the same.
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
        restoreRect(d.bar.x1, barY, bar.data(), RestoreMode::xorPixels);
        previous = selection;
    }
    restoreUnder(d.box, background);
    return selection;
}
