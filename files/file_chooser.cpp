#include "files/file_chooser.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "machine/module_reset.h"
#include "machine/platform.h"
#include "screen/dialog.h"
#include "screen/box_style.h"
#include "screen/graphics.h"
#include "screen/input.h"
#include "bank/rounding.h"

namespace {

constexpr int16_t kVisibleRows = 16;

// The names found, 1 to count; element 0 is not used.
std::vector<std::string> fileNames;

// The record of the directory search (the disk transfer area).
uint8_t searchRecord[43];

float timeOfDaySeconds() { return static_cast<float>(dosTimeOfDay()) / 100.0f; }

void drawEntries(int32_t top, int16_t rows) {
    for (int16_t k = 1; k <= rows; ++k)
        drawText(12, static_cast<int16_t>(37 + 8 * (k - 1)), fileNames[top + k - 1], kBoxTextColour);
}

void drawRaised(const ScreenBox& b) { drawEdges(b, kBoxLitColour, kBoxShadeColour); }
void drawSunken(const ScreenBox& b) { drawEdges(b, kBoxShadeColour, kBoxLitColour); }

void blankNameField() { std::memset(searchRecord + kDtaNameOffset, ' ', kDtaNameSize); }

}  // namespace

std::string chooseFile(const std::string& pattern) {
    dosSetDiskTransferArea(searchRecord);

    // Counting pass.
    int count = 0;
    for (bool carry = dosFindFirst(pattern, 0); !carry; carry = dosFindNext()) ++count;
    if (count == 0) {
        std::string rows[4] = {"", " No files to load ", "", "      ok          "};
        showDialog(rows, 3, 8, 20, 3);
        return "";
    }

    // Collecting pass. The name field is blanked before each find, so that
    // a longer earlier name cannot show behind a shorter one.
    fileNames.assign(static_cast<size_t>(count) + 1, "");
    blankNameField();
    for (int i = 1; i <= count; ++i) {
        bool carry = i == 1 ? dosFindFirst(pattern, 0) : dosFindNext();
        if (carry) break;
        fileNames[i].assign(reinterpret_cast<const char*>(searchRecord + kDtaNameOffset), kDtaNameSize);
        blankNameField();
    }
    for (int i = 1; i <= count; ++i) {
        size_t zero = fileNames[i].find('\0');
        if (zero != std::string::npos) fileNames[i].resize(zero);
    }
    // Ascending byte order; a name that is the start of another comes first.
    std::sort(fileNames.begin() + 1, fileNames.end());

    const int16_t rows = static_cast<int16_t>(std::min(count, static_cast<int>(kVisibleRows)));
    const int16_t B = static_cast<int16_t>(8 * rows + 41);
    // The box grows with the rows it shows; the list's frame ends 4 above
    // its bottom.
    const ScreenBox box = {5, 20, 133, B};
    const ScreenBox list = {10, 35, 114, static_cast<int16_t>(B - 4)};
    constexpr ScreenBox kCloseBox = {119, 22, 129, 31};

    const std::vector<uint16_t> background = saveUnder(box);
    const ScreenBox barImage = {5, 20, 107, 28};
    fillBox(barImage.x1, barImage.y1, barImage.x2, barImage.y2, kBoxBarColour);
    const std::vector<uint16_t> bar = saveUnder(barImage);

    fillBox(box.x1, box.y1, box.x2, box.y2, kBoxFaceColour);
    drawText(13, 25, pattern, kBoxFieldColour);
    drawRaised(box);
    drawCloseBox(kCloseBox, kBoxShadeColour);
    drawSunken(list);

    bool scrollable = false;
    std::vector<uint16_t> track(savedRectWords(10, 10));
    std::vector<uint16_t> thumb(savedRectWords(10, 10));
    if (count > kVisibleRows) {
        drawRaised({118, 35, 129, 42});
        drawText(119, 36, std::string(1, '\x1E'), kBoxBarColour);
        drawSunken({118, 44, 129, 157});  // the track
        drawRaised({118, 159, 129, 166});
        drawText(119, 159, std::string(1, '\x1F'), kBoxBarColour);
        const ScreenBox thumbBox = {119, 45, 128, 54};
        saveRect(thumbBox.x1, thumbBox.y1, thumbBox.x2, thumbBox.y2, track.data(), track.size());
        drawRaised(thumbBox);
        saveRect(thumbBox.x1, thumbBox.y1, thumbBox.x2, thumbBox.y2, thumb.data(), thumb.size());
        scrollable = true;
    }

    // The index of the first row's entry is wider than the 16 bits the rest
    // of the box keeps its numbers in: a directory can hold more than 32,767
    // banks, and a 16-bit top wrapped to -32768 after that many scroll
    // steps and read in front of the list.
    int32_t top = 1;
    drawEntries(top, rows);
    const float step = 104.0f / static_cast<float>(count);
    mouseService(kMouseRead);
    mouseService(kMouseShow);
    int16_t selection = 1;
    int16_t previous = 1;

    bool finished = false;
    while (!finished) {
        const int16_t thumbY =
            roundToInt16(static_cast<double>(top + selection - 2) * static_cast<double>(step) + 45.0);
        if (scrollable) restoreRect(119, thumbY, thumb.data(), RestoreMode::copy);
        const int16_t barY = static_cast<int16_t>(28 + 8 * selection);
        restoreRect(11, barY, bar.data(), RestoreMode::xorPixels);
        mouseService(kMouseShow);

        int16_t code;
        do {
            code = pollInput();
        } while (code == kInputNone);
        // The pause sets the repeat rate of a held arrow button (it follows
        // the poll, so a click waits for it too).
        const float t0 = timeOfDaySeconds();
        while (std::fabs(timeOfDaySeconds() - t0) <= 0.01f) {}
        mouseService(kMouseHide);
        if (scrollable) restoreRect(119, thumbY, track.data(), RestoreMode::copy);
        restoreRect(11, barY, bar.data(), RestoreMode::xorPixels);

        if (code == kInputLeftButton) {
            const int16_t x = MouseState.x, y = MouseState.y;
            if (10 < x && x < 114 && 35 < y && y < B - 5) {
                // A click picks the row last clicked (row 1 before any click);
                // the keys do not change which row that is, so a click on a
                // row the keys highlighted only highlights it. Kept, unlike
                // the dialog box's rule.
                int16_t row = static_cast<int16_t>((y - 36) / 8 + 1);
                selection = row;
                if (row == previous) {
                    code = kKeyEnter;
                } else {
                    previous = row;
                    waitForRelease();
                }
            } else if (scrollable && 118 < x && x < 129 && 35 < y && y < 42) {
                code = kKeyUp;
            } else if (scrollable && 118 < x && x < 129 && 159 < y && y < 166) {
                code = kKeyDown;
            } else if (kCloseBox.x1 < x && x < kCloseBox.x2 && kCloseBox.y1 < y && y < kCloseBox.y2) {
                code = kKeyEsc;
            }
        }
        bool redraw = false;
        switch (code) {
        // The list does not wrap round at either end, unlike the dialog box.
        case kKeyUp:
            if (selection > 1)
                --selection;
            else if (top > 1) {
                --top;
                redraw = true;
            }
            break;
        case kKeyDown:
            if (selection < rows)
                ++selection;
            else if (top < count - 15) {
                ++top;
                redraw = true;
            }
            break;
        case kKeyEnter: finished = true; break;
        case kKeyEsc:
            selection = 0;
            finished = true;
            break;
        default: break;
        }
        if (scrollable && redraw) {
            fillBox(11, 36, 113, static_cast<int16_t>(B - 5), kBoxFaceColour);
            drawEntries(top, kVisibleRows);
        }
    }

    waitForRelease();
    restoreUnder(box, background);
    mouseService(kMouseShow);
    if (selection == 0) return "";
    return fileNames[top + selection - 1];
}

namespace {
const ModuleReset reset("file chooser", [] {
    fileNames.clear();
    std::memset(searchRecord, 0, sizeof searchRecord);
});
}  // namespace
