#include "files/name_entry.h"

#include <vector>

#include "screen/box_style.h"
#include "screen/graphics.h"
#include "screen/input.h"

namespace {

constexpr int kFieldLength = 8;
constexpr int16_t kFieldX = 166;
constexpr int16_t kFieldY = 44;

// The box is as wide as its title; the field sits in the inner frame, the
// title above it.
constexpr ScreenBox kBox = {102, 20, 294, 62};
constexpr ScreenBox kInnerFrame = {105, 35, 291, 59};
constexpr ScreenBox kCloseBox = {280, 22, 290, 31};
constexpr int16_t kTitleX = 107, kTitleY = 25;

// The characters a name may hold: "!" to ")", "-", the digits, "@" and the
// capitals, "^" to "{", "}" and "~". The double quote is taken although DOS
// refuses it in a name (Save As then says so); the blank, ".", "*", "?",
// "\\" and ":" are not.
bool nameCharacter(int16_t c) {
    return (c >= 33 && c <= 41) || c == 45 || (c >= 48 && c <= 57) || (c >= 64 && c <= 90) || (c >= 94 && c <= 123) ||
           c == 125 || c == 126;
}

bool inside(const ScreenBox& b, int16_t x, int16_t y) { return b.x1 < x && x < b.x2 && b.y1 < y && y < b.y2; }

int16_t cursorX(int cursor) { return static_cast<int16_t>(kFieldX + 8 * (cursor - 1)); }

}  // namespace

std::string enterFileName(const std::string& givenName) {
    std::string base = givenName.substr(0, kFieldLength);
    size_t dot = base.find('.');
    if (dot != std::string::npos) base.resize(dot);
    std::string field = base + std::string(kFieldLength - base.size(), ' ');
    int cursor = static_cast<int>(base.size()) + 1;
    int previousCursor = cursor;

    const std::vector<uint16_t> background = saveUnder(kBox);

    drawEngravedBox(kBox, kInnerFrame);
    // Original, "The Save As box's close box is black, the Open box's grey":
    // this close box is shaded in black where the file chooser's is dark
    // grey.
    drawCloseBox(kCloseBox, kBoxInkColour);
    drawText(kTitleX, kTitleY, " Enter name to save    ", kBoxTextColour);

    for (bool finished = false; !finished;) {
        drawText(cursorX(previousCursor), kFieldY, "_", kBoxFaceColour);
        drawText(cursorX(cursor), kFieldY, "_", kBoxTextColour);
        previousCursor = cursor;
        drawText(kFieldX, kFieldY, field, kBoxFieldColour);

        mouseService(kMouseShow);
        int16_t code;
        do {
            code = pollInput();
        } while (code == kInputNone);
        mouseService(kMouseHide);
        // Any input with the pointer on the close box closes the box, a key
        // as well as a click.
        if (inside(kCloseBox, MouseState.x, MouseState.y)) code = kKeyEsc;
        drawText(kFieldX, kFieldY, field, kBoxFaceColour);

        // Original, "The Left arrow deletes in the Save As box": it deletes
        // like Backspace.
        if (code == kKeyBackspace || code == kKeyLeft) {
            --cursor;
            if (cursor >= 1)
                field[cursor - 1] = ' ';
            else
                cursor = 1;
        } else if (code == kInputLeftButton || code == kKeyEnter || code == kKeyEsc) {
            // Original, "Esc in the Save As box saves the bank": every
            // ending returns the field; the box has no cancel, so Esc, the
            // close box and a click anywhere save under the name as Enter
            // does. An empty field is how Save As is left without saving.
            waitForRelease();
            finished = true;
        } else if (nameCharacter(code)) {
            if (cursor <= kFieldLength) {
                field[cursor - 1] = static_cast<char>(code);
                ++cursor;
            }
        }
    }
    restoreUnder(kBox, background);

    for (char& c : field)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    while (!field.empty() && field.back() == ' ') field.pop_back();
    return field;
}
