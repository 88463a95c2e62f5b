// The headless machine's virtual clock under a script: a wait the program
// spends polling jumps to its end, and what the program does is exactly
// what it does when the clock goes through the wait read by read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/run_editor.h"
#include "hosts/headless/headless.h"
#include "hosts/headless/script.h"
#include "support/test_support.h"

namespace {

struct Outcome {
    HeadlessRunResult result{0, true};
    std::vector<PortOperation> ports;
    std::vector<TimedOplWrite> chip;
    std::vector<std::vector<uint8_t>> shots;
    std::vector<uint8_t> screen;
    int64_t clockMs = 0;
    uint64_t mouseReads = 0, keyboardReads = 0;
    uint64_t readsMade = 0;  // the reads the machine really went through
};

// Plays the script in a directory of two banks of its own.
Outcome play(const std::string& text, bool skip) {
    ScratchDir dir;
    dir.write("A.SFX", bankText(std::vector<std::string>(26, kDefaultLine0)));
    dir.write("B.SFX", bankText(std::vector<std::string>(26, kZeroLine)));
    Script script;
    std::string error;
    EXPECT_TRUE(parseScript(text, &script, &error)) << error;
    HeadlessBackend machine;
    ScriptPlayer player(machine, script);
    player.skipIdleWaits = skip;
    Outcome o;
    player.onShot = [&](const std::string&) { o.shots.push_back(machine.screen); };
    machine.onInputRequest = [&](bool keyboard) {
        ++o.readsMade;
        player.step(keyboard);
    };
    o.result = runEditorHeadless(machine, dir.path());
    o.ports = machine.portLog;
    o.chip = machine.opl.log;
    o.screen = machine.screen;
    o.clockMs = machine.clockMs;
    o.mouseReads = machine.mouseReads;
    o.keyboardReads = machine.keyboardReads;
    return o;
}

}  // namespace

TEST(HeadlessClock, ALongWaitGivesWhatTheStepByStepClockGives) {
    struct Case {
        const char* what;
        const char* script;
        bool skips;  // the wait is spent polling
    };
    const Case cases[] = {
        {"a day in the main loop, then a play", "wait 86400000\nclick 110 155\nshot s\nwait 3\nclick 220 155\nshot s\n",
         true},
        {"waits of every length around a poll",
         "wait 0\nwait 1\nwait 2\nwait 3\nwait 4\nwait 5\nclick 110 155\nshot s\n", false},
        {"an odd wait, then keys", "wait 3333333\nkey Right Right\nshot s\nwait 999\nkey Enter\nshot s\n", true},
        {"Play Fx held: the wait for the release", "move 110 155\npress\nwait 1000001\nrelease\nshot s\n", true},
        {"the right button held", "move 300 300\npress right\nwait 777777\nrelease\nwait 5\nshot s\n", true},
        {"the chooser open", "click 10 5\nwait 5432101\nshot s\nkey Down\nkey Enter\nshot s\n", true},
        {"the name entry of Save As", "click 110 5\nwait 2000000\ntype AB\nwait 1234567\nkey Enter\nshot s\n", true},
        {"an arrow held: the repeat reads the clock", "move 395 54\npress\nwait 3000\nrelease\nshot s\n", false},
        {"the Quit box, then Esc", "click 605 5\nwait 600000\nshot s\nkey Esc\nshot s\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome jumped = play(c.script, true);
        Outcome stepped = play(c.script, false);
        EXPECT_EQ(jumped.result.status, stepped.result.status);
        EXPECT_EQ(jumped.result.ended, stepped.result.ended);
        EXPECT_TRUE(jumped.ports == stepped.ports) << jumped.ports.size() << " vs " << stepped.ports.size();
        EXPECT_TRUE(jumped.chip == stepped.chip);  // the writes and their times
        EXPECT_EQ(jumped.shots.size(), stepped.shots.size());
        EXPECT_TRUE(jumped.shots == stepped.shots);
        EXPECT_TRUE(jumped.screen == stepped.screen);
        EXPECT_EQ(jumped.clockMs, stepped.clockMs);
        EXPECT_EQ(jumped.mouseReads, stepped.mouseReads);
        EXPECT_EQ(jumped.keyboardReads, stepped.keyboardReads);
        if (c.skips)
            EXPECT_LT(jumped.readsMade * 100, stepped.readsMade) << "the wait was polled through";
        else
            EXPECT_LE(jumped.readsMade, stepped.readsMade);
    }
}
