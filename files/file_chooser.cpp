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

// The parts of the box that stay where they are however long the list is.
constexpr ScreenBox kCloseBox = {119, 22, 129, 31};
constexpr ScreenBox kPatternBar = {5, 20, 107, 28};  // also the highlight bar's image
constexpr ScreenBox kUpArrow = {118, 35, 129, 42};
constexpr ScreenBox kTrack = {118, 44, 129, 157};
constexpr ScreenBox kDownArrow = {118, 159, 129, 166};
constexpr ScreenBox kThumbAtTop = {119, 45, 128, 54};
// How far the thumb travels down the track over the whole list.
constexpr float kThumbTravel = 104.0f;
// Row k of the list: its text at y 37 + 8 (k - 1), its highlight at x 11, y 28 + 8k.
constexpr int16_t kRowHeight = 8;
constexpr int16_t kTextX = 12, kFirstTextY = 37;
constexpr int16_t kHighlightX = 11, kHighlightY = 28;

float timeOfDaySeconds() { return static_cast<float>(dosTimeOfDay()) / 100.0f; }

void drawEntries(int32_t top, int16_t rows) {
    for (int16_t k = 1; k <= rows; ++k)
        drawText(kTextX, static_cast<int16_t>(kFirstTextY + kRowHeight * (k - 1)), fileNames[top + k - 1],
                 kBoxTextColour);
}

void drawRaised(const ScreenBox& b) { drawEdges(b, kBoxLitColour, kBoxShadeColour); }
void drawSunken(const ScreenBox& b) { drawEdges(b, kBoxShadeColour, kBoxLitColour); }

void blankNameField() { std::memset(searchRecord + kDtaNameOffset, ' ', kDtaNameSize); }

bool inside(const ScreenBox& b, int16_t x, int16_t y) { return b.x1 < x && x < b.x2 && b.y1 < y && y < b.y2; }

// The names that match the pattern into fileNames, sorted; how many.
int collectNames(const std::string& pattern) {
    dosSetDiskTransferArea(searchRecord);
    // Counting pass.
    int count = 0;
    for (bool carry = dosFindFirst(pattern, 0); !carry; carry = dosFindNext()) ++count;
    if (count == 0) return 0;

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
    return count;
}

// The box on the screen, and what it keeps to put the screen back, to move
// its highlight bar and its thumb.
struct ChooserBox {
    int16_t rows;    // shown at once: 16 at most
    int16_t bottom;  // of the box, which grows with its rows
    ScreenBox box;
    bool scrollable;  // more files than rows: the arrows and the track
    std::vector<uint16_t> background, bar, track, thumb;
};

ChooserBox drawChooser(const std::string& pattern, int count) {
    ChooserBox c;
    c.rows = static_cast<int16_t>(std::min(count, static_cast<int>(kVisibleRows)));
    c.bottom = static_cast<int16_t>(8 * c.rows + 41);
    c.box = {5, 20, 133, c.bottom};
    // The list's frame ends 4 above the box's bottom.
    const ScreenBox list = {10, 35, 114, static_cast<int16_t>(c.bottom - 4)};

    c.background = saveUnder(c.box);
    fillBox(kPatternBar.x1, kPatternBar.y1, kPatternBar.x2, kPatternBar.y2, kBoxBarColour);
    c.bar = saveUnder(kPatternBar);

    fillBox(c.box.x1, c.box.y1, c.box.x2, c.box.y2, kBoxFaceColour);
    drawText(13, 25, pattern, kBoxFieldColour);
    drawRaised(c.box);
    drawCloseBox(kCloseBox, kBoxShadeColour);
    drawSunken(list);

    c.scrollable = count > kVisibleRows;
    c.track.resize(savedRectWords(10, 10));
    c.thumb.resize(savedRectWords(10, 10));
    if (c.scrollable) {
        drawRaised(kUpArrow);
        drawText(119, 36, std::string(1, '\x1E'), kBoxBarColour);
        drawSunken(kTrack);
        drawRaised(kDownArrow);
        drawText(119, 159, std::string(1, '\x1F'), kBoxBarColour);
        const ScreenBox& t = kThumbAtTop;
        saveRect(t.x1, t.y1, t.x2, t.y2, c.track.data(), c.track.size());
        drawRaised(t);
        saveRect(t.x1, t.y1, t.x2, t.y2, c.thumb.data(), c.thumb.size());
    }
    return c;
}

// What a left click on the box does, as the key it stands for (the code
// itself when it hits nothing). Original, "The first click on a row
// sometimes only highlights it": a click picks the row last clicked (row 1
// before any click); the keys do not change which row that is, so a click on
// a row the keys highlighted only highlights it, unlike the dialog box's
// rule.
int16_t keyOfClick(const ChooserBox& c, int16_t code, int16_t* selection, int16_t* previous) {
    const int16_t x = MouseState.x, y = MouseState.y;
    if (10 < x && x < 114 && 35 < y && y < c.bottom - 5) {
        int16_t row = static_cast<int16_t>((y - 36) / kRowHeight + 1);
        *selection = row;
        if (row == *previous) return kKeyEnter;
        *previous = row;
        waitForRelease();
        return code;
    }
    if (c.scrollable && inside(kUpArrow, x, y)) return kKeyUp;
    if (c.scrollable && inside(kDownArrow, x, y)) return kKeyDown;
    if (inside(kCloseBox, x, y)) return kKeyEsc;
    return code;
}

// Up and Down move the highlight, and scroll the list at its ends.
// Original, "Up at the top of the Open list does not go round to the
// bottom": the list stops at either end, unlike the dialog box. True when
// the list has scrolled.
bool moveInList(int16_t code, const ChooserBox& c, int count, int32_t* top, int16_t* selection) {
    if (code == kKeyUp) {
        if (*selection > 1)
            --*selection;
        else if (*top > 1) {
            --*top;
            return true;
        }
    } else if (code == kKeyDown) {
        if (*selection < c.rows)
            ++*selection;
        else if (*top < count - 15) {
            ++*top;
            return true;
        }
    }
    return false;
}

}  // namespace

std::string chooseFile(const std::string& pattern) {
    const int count = collectNames(pattern);
    if (count == 0) {
        std::string rows[4] = {"", " No files to load ", "", "      ok          "};
        showDialog(rows, 3, 8, 20, 3);
        return "";
    }
    const ChooserBox c = drawChooser(pattern, count);

    // The index of the first row's entry is wider than the 16 bits the rest
    // of the box keeps its numbers in: a directory can hold more than 32,767
    // banks, and a 16-bit top wrapped to -32768 after that many scroll
    // steps and read in front of the list.
    int32_t top = 1;
    drawEntries(top, c.rows);
    const float step = kThumbTravel / static_cast<float>(count);
    mouseService(kMouseRead);
    mouseService(kMouseShow);
    int16_t selection = 1;
    int16_t previous = 1;

    bool finished = false;
    while (!finished) {
        const int16_t thumbY = roundToInt16(static_cast<double>(top + selection - 2) * static_cast<double>(step) +
                                            static_cast<double>(kThumbAtTop.y1));
        if (c.scrollable) restoreRect(kThumbAtTop.x1, thumbY, c.thumb.data(), RestoreMode::copy);
        const int16_t barY = static_cast<int16_t>(kHighlightY + kRowHeight * selection);
        restoreRect(kHighlightX, barY, c.bar.data(), RestoreMode::xorPixels);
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
        if (c.scrollable) restoreRect(kThumbAtTop.x1, thumbY, c.track.data(), RestoreMode::copy);
        restoreRect(kHighlightX, barY, c.bar.data(), RestoreMode::xorPixels);

        if (code == kInputLeftButton) code = keyOfClick(c, code, &selection, &previous);
        if (code == kKeyEnter) {
            finished = true;
        } else if (code == kKeyEsc) {
            selection = 0;
            finished = true;
        } else if (moveInList(code, c, count, &top, &selection) && c.scrollable) {
            fillBox(11, 36, 113, static_cast<int16_t>(c.bottom - 5), kBoxFaceColour);
            drawEntries(top, kVisibleRows);
        }
    }

    waitForRelease();
    restoreUnder(c.box, c.background);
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
