// Scripts of user actions for the headless machine, one action a line:
//   move X Y            the pointer moves to (X, Y)
//   press [left|right|middle|both]   buttons go down (left when not named)
//   release             every button goes up
//   click X Y [left|right]           move, press, hold until the program has
//                       polled the mouse (read the keyboard, then the mouse), release
//   key K...            keys typed one after another: a printable character
//                       or a name (Enter, Esc, Backspace, Tab, Space, Up, Down,
//                       Left, Right, Home, End, PgUp, PgDn, Ins, Del, F1-F10)
//   type TEXT           the characters of TEXT (to the end of the line)
//   wait MS             MS milliseconds of virtual time pass
//   shot FILE.png       a screenshot of the screen as it is when the program
//                       next polls for input
// "#" starts a comment (in a type line only at the start of the line).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/headless/headless.h"

struct ScriptAction {
    enum class Kind { move, press, release, click, keys, wait, shot };
    Kind kind;
    int line;
    int16_t x = 0, y = 0;
    int16_t buttons = 0;
    std::vector<HeadlessBackend::Key> keys;
    int64_t ms = 0;
    std::string file;
};

struct Script {
    std::vector<ScriptAction> actions;
};

// False with *error ("line N: ...") when a line cannot be read.
bool parseScript(const std::string& text, Script* script, std::string* error);

// Feeds a script to the machine: call step() before every mouse or keyboard
// read. Each line takes effect when the program next polls for input after
// it has seen the previous one (while a button is held, at its next read of
// the mouse, so that a drag goes on while the program waits for the release). Once the last line has been seen, the machine is switched
// off (step() throws PowerOff) when the program next reads the keyboard,
// that is when it polls for the next input.
class ScriptPlayer {
public:
    ScriptPlayer(HeadlessBackend& machine, const Script& script);
    void step(bool keyboardRead);
    std::function<void(const std::string&)> onShot;
    size_t linesDone() const { return index; }

private:
    bool currentDone();
    void apply();

    HeadlessBackend& m;
    const Script& s;
    size_t index = 0;
    bool started = false;
    int phase = 0;
    size_t keyIndex = 0;
    uint64_t mouseReadsAt = 0;
    uint64_t keysTakenAt = 0;
    uint64_t flushesAt = 0;
    uint64_t readsAt = 0;
    uint64_t takenAtMouseReads = 0;
    int64_t waitUntil = 0;
    uint64_t readsAfterEnd = 0;
    uint64_t polledAtMouseReads = 0;
    bool keyPushed = false;  // click: the mouse read of a poll that follows a key read
};
