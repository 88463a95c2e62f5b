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
// LF, CR LF and a lone CR end a line, as in a bank; a line longer than
// kMaxScriptLineBytes is refused without being read further.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/line_reader.h"
#include "hosts/headless/headless.h"

struct ScriptAction {
    enum class Kind { move, press, release, click, keys, wait, shot };
    Kind kind;
    int line;
    int16_t x = 0, y = 0;
    int16_t buttons = 0;
    std::vector<PcKey> keys;
    int64_t ms = 0;
    std::string file;
};

// The longest line of a script, which is read no further: an endless line
// (a device that never ends) is refused at once and in little memory.
constexpr size_t kMaxScriptLineBytes = 65536;

struct Script {
    std::vector<ScriptAction> actions;
};

// One line of a script (without its line end). A blank line or a comment
// gives no action.
enum class ScriptLine { action, nothing, error };
// *error is "line N: ..."; a word of the line it quotes is cut short and
// its control characters shown as \xNN.
ScriptLine parseScriptLine(const std::string& line, int lineNumber, ScriptAction* action, std::string* error);

// False with *error ("line N: ...") when a line cannot be read.
bool parseScript(const std::string& text, Script* script, std::string* error);

// Where the player takes its actions from, one at a time.
class ScriptSource {
public:
    virtual ~ScriptSource() = default;
    // The next action; false at the end.
    virtual bool next(ScriptAction* action) = 0;
};

// The actions of a script read as they are needed, so that a script of any
// length costs no more memory than its longest line (at most
// kMaxScriptLineBytes). A line that cannot be read ends the script, and
// error() says why.
class ScriptReader : public ScriptSource {
public:
    explicit ScriptReader(BoundedLineReader& in) : in(in) {}
    bool next(ScriptAction* action) override;
    const std::string& error() const { return why; }

private:
    BoundedLineReader& in;
    int lineNumber = 0;
    std::string line, why;
};

// Feeds a script to the machine: call step() before every mouse or keyboard
// read. Each line takes effect when the program next polls for input after
// it has seen the previous one (while a button is held, at its next read of
// the mouse, so that a drag goes on while the program waits for the release). Once the last line has been seen, the machine is switched
// off (step() throws PowerOff) when the program next reads the keyboard,
// that is when it polls for the next input.
//
// While a wait goes on and the program only polls, the virtual time jumps
// to the end of the wait (HeadlessBackend::skipIdlePolls): what the program
// does is the same as when it polls through all of it, at a cost that does
// not grow with the wait.
class ScriptPlayer {
public:
    ScriptPlayer(HeadlessBackend& machine, const Script& script);
    ScriptPlayer(HeadlessBackend& machine, ScriptSource& source);
    void step(bool keyboardRead);
    std::function<void(const std::string&)> onShot;
    size_t linesDone() const { return index; }
    // Off, a wait is polled through read by read (to compare with).
    bool skipIdleWaits = true;

private:
    bool currentDone();
    void apply();
    // The action at index into current; false when the script is over.
    bool haveCurrent();

    // The actions of a Script given as such.
    class ListSource : public ScriptSource {
    public:
        explicit ListSource(const Script& s) : s(s) {}
        bool next(ScriptAction* action) override;

    private:
        const Script& s;
        size_t at = 0;
    };

    HeadlessBackend& m;
    ListSource list;
    ScriptSource& source;
    ScriptAction current;
    bool fetched = false;  // current holds the action at index
    bool over = false;     // the source has no more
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
