#include "screen/input.h"

#include "machine/module_reset.h"
#include "machine/platform.h"

MouseStateRecord MouseState = {0, 0, 0};

namespace {
const ModuleReset reset("mouse state", [] { MouseState = {0, 0, 0}; });
}  // namespace

void mouseService(int16_t request) {
    switch (request) {
    case kMouseDetect:
        if (!mouseReset()) {
            dosWriteLineToConsole("No mouse detected!");
            dosWriteLineToConsole("Sorry, this program requires a mouse.");
            dosExit(1);
        }
        break;
    case kMouseShow: mouseShowPointer(); break;
    case kMouseHide: mouseHidePointer(); break;
    case kMouseRead: mouseRead(&MouseState.buttons, &MouseState.x, &MouseState.y); break;
    default: break;
    }
}

int16_t pollInput() {
    int16_t code = kInputNone;
    uint8_t character = 0, scanCode = 0;
    if (keyboardTake(&character, &scanCode))
        code = character != 0 ? static_cast<int16_t>(character) : static_cast<int16_t>(-scanCode);
    mouseService(kMouseRead);
    // Original, "A key pressed while a mouse button is held is lost": a
    // single held button wins over the key; both buttons at once count as no
    // button.
    if (MouseState.buttons == 1) code = kInputLeftButton;
    if (MouseState.buttons == 2) code = kInputRightButton;
    return code;
}

void waitForRelease() {
    do {
        mouseService(kMouseRead);
    } while (MouseState.buttons != 0);
}

void flushKeyboard() { keyboardFlush(); }
