// The script reader and player of the headless machine (sfxtool run
// --script and the tests' sessions), on their own: what each line reads as,
// what a bad line says, and when each action reaches a program that polls.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "hosts/headless/headless.h"
#include "hosts/headless/script.h"
#include "screen/input.h"

namespace {

using Kind = ScriptAction::Kind;

Script parsed(const std::string& text) {
    Script s;
    std::string error;
    EXPECT_TRUE(parseScript(text, &s, &error)) << text << ": " << error;
    return s;
}

std::string errorOf(const std::string& text) {
    Script s;
    std::string error;
    EXPECT_FALSE(parseScript(text, &s, &error)) << text;
    return error;
}

std::vector<std::pair<int, int>> keysOf(const ScriptAction& a) {
    std::vector<std::pair<int, int>> k;
    for (const auto& key : a.keys) k.push_back({key.character, key.scanCode});
    return k;
}

// Runs the program on a fresh machine under the script until the machine is
// switched off; true when that happened (rather than the program ending).
struct Played {
    bool switchedOff = false;
    std::vector<std::string> shots;
    HeadlessBackend machine;
};

void play(Played& p, const std::string& text, const std::function<void(HeadlessBackend&)>& program) {
    Script script = parsed(text);
    useBackend(&p.machine);
    ScriptPlayer player(p.machine, script);
    player.onShot = [&](const std::string& file) { p.shots.push_back(file); };
    p.machine.onInputRequest = [&](bool keyboard) { player.step(keyboard); };
    try {
        program(p.machine);
    } catch (const PowerOff&) {
        p.switchedOff = true;
    }
}

// The input codes a program that only polls sees, with the pointer position.
struct Seen {
    int16_t code, x, y;
    bool operator==(const Seen&) const = default;
};

std::vector<Seen> pollsOf(Played& p, const std::string& text) {
    std::vector<Seen> seen;
    play(p, text, [&](HeadlessBackend&) {
        for (;;) {
            int16_t code = pollInput();
            if (code != kInputNone) seen.push_back({code, MouseState.x, MouseState.y});
        }
    });
    return seen;
}

}  // namespace

TEST(ScriptReader, EachActionAsWritten) {
    Script s = parsed(
        "move 10 20\n"
        "CLICK 639 479 Right\n"
        "click 0 0\n"
        "press both\n"
        "press\n"
        "release\n"
        "key Enter esc Up a F10\n"
        "type a #b\n"
        "wait 250\n"
        "shot out.png\n");
    ASSERT_EQ(s.actions.size(), 10u);
    const auto& a = s.actions;
    EXPECT_EQ(a[0].kind, Kind::move);
    EXPECT_EQ(a[0].x, 10);
    EXPECT_EQ(a[0].y, 20);
    EXPECT_EQ(a[1].kind, Kind::click);
    EXPECT_EQ(a[1].x, 639);
    EXPECT_EQ(a[1].y, 479);
    EXPECT_EQ(a[1].buttons, 2);
    EXPECT_EQ(a[2].buttons, 1);  // left when not named
    EXPECT_EQ(a[3].kind, Kind::press);
    EXPECT_EQ(a[3].buttons, 3);
    EXPECT_EQ(a[4].buttons, 1);
    EXPECT_EQ(a[5].kind, Kind::release);
    EXPECT_EQ(a[6].kind, Kind::keys);
    EXPECT_EQ(keysOf(a[6]), (std::vector<std::pair<int, int>>{{13, 28}, {27, 1}, {0, 72}, {'a', 0}, {0, 68}}));
    // type keeps every character to the end of the line, blanks and "#" too.
    EXPECT_EQ(keysOf(a[7]), (std::vector<std::pair<int, int>>{{'a', 0}, {' ', 0}, {'#', 0}, {'b', 0}}));
    EXPECT_EQ(a[8].kind, Kind::wait);
    EXPECT_EQ(a[8].ms, 250);
    EXPECT_EQ(a[9].kind, Kind::shot);
    EXPECT_EQ(a[9].file, "out.png");
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].line, static_cast<int>(i) + 1);
}

TEST(ScriptReader, CommentsBlankLinesAndLineEnds) {
    Script s = parsed("# a session\n\n   \t\nmove 1 2 # to the corner\r\n  key a\t# and a key\n#key b\n");
    ASSERT_EQ(s.actions.size(), 2u);
    EXPECT_EQ(s.actions[0].line, 4);
    EXPECT_EQ(s.actions[0].y, 2);
    EXPECT_EQ(s.actions[1].line, 5);
    EXPECT_EQ(keysOf(s.actions[1]).size(), 1u);
    EXPECT_TRUE(parsed("").actions.empty());
}

// A script's lines end as a bank's do: LF, CR LF, a lone CR, CR CR LF; a
// last line without an end counts; a line past the limit is refused.
TEST(ScriptReader, LinesEndAsInABank) {
    Script s = parsed("move 1 2\rmove 3 4\r\r\nmove 5 6\r\nmove 7 8");
    ASSERT_EQ(s.actions.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s.actions[static_cast<size_t>(i)].line, i + 1);
        EXPECT_EQ(s.actions[static_cast<size_t>(i)].y, 2 * i + 2);
    }
    std::string error;
    EXPECT_TRUE(parseScript("type " + std::string(kMaxScriptLineBytes - 5, 'a') + "\n", &s, &error)) << error;
    EXPECT_FALSE(parseScript("wait 1\ntype " + std::string(kMaxScriptLineBytes - 4, 'a') + "\n", &s, &error));
    EXPECT_EQ(error, "line 2: longer than the 65536 bytes a line may hold");
}

TEST(ScriptReader, ABadLineSaysWhichAndWhy) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"move 640 0", "line 1: X must be a whole number from 0 to 639"},
        {"move -1 0", "line 1: X must be a whole number from 0 to 639"},
        {"move 0 480", "line 1: Y must be a whole number from 0 to 479"},
        {"move 1", "line 1: move needs X and Y"},
        {"move 1 2 3", "line 1: move needs X and Y"},
        {"click 1 2 middle", "line 1: click takes left or right, not 'middle'"},
        {"click 1", "line 1: click needs X and Y and optionally left or right"},
        {"press left right", "line 1: press takes at most one of left, right, middle, both"},
        {"press all", "line 1: press takes left, right, middle or both, not 'all'"},
        {"release now", "line 1: release takes nothing"},
        {"key", "line 1: key needs at least one key"},
        {"key a Foo", "line 1: unknown key 'Foo'"},
        {"key \x7f", "line 1: unknown key '\\x7F'"},  // shown escaped
        {"type", "line 1: type needs the text to type"},
        {"type caf\xc3\xa9", "line 1: type takes printable ASCII characters only"},
        {"wait 86400001", "line 1: wait needs a number of milliseconds (0 to 86400000)"},
        {"wait", "line 1: wait needs a number of milliseconds (0 to 86400000)"},
        {"shot", "line 1: shot needs one file name"},
        {"jump 1 2", "line 1: unknown action 'jump'"},
        {"move 1 1\n\n# note\nfoo", "line 4: unknown action 'foo'"},
    };
    for (const auto& c : cases) EXPECT_EQ(errorOf(c.text), c.error) << c.text;
}

TEST(ScriptPlayer, KeysReachTheProgramOneAtATimeThenTheMachineGoesOff) {
    Played p;
    std::vector<Seen> seen = pollsOf(p, "key a Up\ntype b\n");
    EXPECT_TRUE(p.switchedOff);
    EXPECT_EQ(seen, (std::vector<Seen>{{'a', 0, 0}, {-72, 0, 0}, {'b', 0, 0}}));
}

TEST(ScriptPlayer, AClickIsHeldUntilAPollHasSeenIt) {
    Played p;
    std::vector<Seen> seen = pollsOf(p, "click 10 20\nclick 30 40 right\nmove 50 60\nkey x\n");
    EXPECT_TRUE(p.switchedOff);
    // Each click is seen by one poll only: the button is let go after it.
    EXPECT_EQ(seen, (std::vector<Seen>{{1, 10, 20}, {2, 30, 40}, {'x', 50, 60}}));
    EXPECT_EQ(p.machine.mouseButtons, 0);
}

TEST(ScriptPlayer, ADragGoesOnWhileTheProgramWaitsForTheRelease) {
    Played p;
    std::vector<Seen> released;
    play(p, "move 5 5\npress\nmove 100 200\nrelease\n", [&](HeadlessBackend&) {
        for (;;) {
            if (pollInput() == kInputLeftButton) {
                waitForRelease();  // reads the mouse alone until the button is up
                released.push_back({1, MouseState.x, MouseState.y});
            }
        }
    });
    EXPECT_TRUE(p.switchedOff);
    EXPECT_EQ(released, (std::vector<Seen>{{1, 100, 200}}));
}

TEST(ScriptPlayer, WaitLetsVirtualTimePassAndShotsComeAtThePoll) {
    Played p;
    int64_t start = p.machine.clockMs, keyAt = 0;
    size_t shotsAtKey = 99;
    play(p, "shot one.png\nwait 500\nkey a\nshot two.png\n", [&](HeadlessBackend& m) {
        for (;;) {
            if (pollInput() == 'a') {
                keyAt = m.clockMs;
                shotsAtKey = p.shots.size();
            }
        }
    });
    EXPECT_TRUE(p.switchedOff);
    EXPECT_GE(keyAt - start, 500);
    EXPECT_LT(keyAt - start, 600);
    EXPECT_EQ(shotsAtKey, 1u);
    EXPECT_EQ(p.shots, (std::vector<std::string>{"one.png", "two.png"}));
}

TEST(ScriptPlayer, AProgramThatOnlyReadsTheMouseIsSwitchedOffAtLast) {
    // A held button after the last line: the program never polls again.
    Played p;
    uint64_t reads = 0;
    play(p, "press\n", [&](HeadlessBackend&) {
        pollInput();
        for (;;) {
            int16_t buttons, x, y;
            mouseRead(&buttons, &x, &y);
            ++reads;
        }
    });
    EXPECT_TRUE(p.switchedOff);
    EXPECT_GT(reads, 1000u);
}
