#include "app/main_loop.h"

#include <cstdlib>

#include "app/menu.h"
#include "app/parameter_editing.h"
#include "editor/main_screen.h"
#include "editor/panel.h"
#include "machine/platform.h"
#include "screen/graphics.h"
#include "screen/input.h"
#include "sound/chip.h"
#include "sound/effect_table.h"
#include "sound/register_string.h"

namespace {

// The repeat pause: the time of day must move on by more than 0.15 s
// (15 hundredths), which also sets the repeat rate of a held button.
constexpr int32_t kRepeatPauseHundredths = 15;

void playCurrentEffect() { playRegisterString(encodeEffect(currentEffect)); }

bool inRow(int16_t top, int16_t bottom) { return top < MouseState.y && MouseState.y < bottom; }
bool inColumns(int16_t left, int16_t right) { return left <= MouseState.x && MouseState.x <= right; }

// Original, "At midnight a held arrow steps once without its pause": the
// difference is taken either way round, so when the clock falls back to 0
// the pause ends at once.
void repeatPause() {
    int32_t t0 = dosTimeOfDay();
    while (std::abs(dosTimeOfDay() - t0) <= kRepeatPauseHundredths) {}
}

// Original, "Pressing Play Fx and letting go over a control also changes
// the control" and "A menu command is the one under the pointer when the
// button is let go": every test reads the live pointer position, and a test
// that waits for the release moves the position the later tests see.
// A changed value is not played: it is heard at the next Play Fx or right
// click.
void handleClick() {
    mouseService(kMouseHide);
    if (inRow(playFxButton.y1, playFxButton.y2)) {
        if (inColumns(playFxButton.x1, playFxButton.x2)) {
            playCurrentEffect();
            waitForRelease();
        } else if (inColumns(stopFxButton.x1, stopFxButton.x2)) {
            silenceAllChannels();
            waitForRelease();
        }
    }
    fxNumberSelectorTest(MouseState.x, MouseState.y);
    if (inRow(0, 12)) {
        waitForRelease();
        menuBarTest(MouseState.x);
    }
    parameterControlTests();
    drawPanel();
    mouseService(kMouseShow);
    repeatPause();
}

// A bank the host hands in while the main screen waits (the web page's
// undo and sound tools) replaces the bank in the editor, the current effect
// and the file name staying, and the panel shows it as after a click. No
// other machine hands one in, so the editor runs as on DOS there.
void takeOfferedBank() {
    EffectRecord offered[kEffectCount];
    if (!hostOfferedBank(offered)) return;
    for (int n = 0; n < kEffectCount; ++n) EffectTable[n] = offered[n];
    mouseService(kMouseHide);
    drawPanel();
    mouseService(kMouseShow);
}

}  // namespace

void mainLoop() {
    for (;;) {
        int16_t code;
        do {
            takeOfferedBank();
            code = pollInput();
        } while (code == kInputNone);
        if (code == kInputRightButton) {
            // Played once the button is up, and once however long it is held.
            waitForRelease();
            playCurrentEffect();
        } else if (code == kInputLeftButton || code == kKeyEnter) {
            handleClick();
        }
        if (code == kKeyEsc) {
            // Esc ends the program at once: the chip is not silenced (the DOS
            // editor left a note sounding on the card; the port log keeps
            // that). The display goes back to text mode, as after Quit.
            enterTextMode();
            dosExit(0);
        }
    }
}
