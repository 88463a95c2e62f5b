// The script reader of sfxtool run on any text: it either reads the script
// or names the line it cannot read; every action it reads stays on the
// screen; and the player, fed by a program that only polls, works through
// the whole script and then switches the machine off within a bounded
// number of reads.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "hosts/headless/headless.h"
#include "hosts/headless/script.h"

namespace {

// Reads a script of these actions needs at most, when the program polls (a
// keyboard read, then a mouse read): a key or a click the program does not
// take is given up after a few thousand polls, and a wait passes at 2 ms a
// poll.
uint64_t readBudget(const Script& s) {
    uint64_t reads = 16;
    for (const auto& a : s.actions) {
        reads += 16;
        if (a.kind == ScriptAction::Kind::keys) reads += 4200 * a.keys.size();
        if (a.kind == ScriptAction::Kind::click) reads += 4200;
        if (a.kind == ScriptAction::Kind::wait) reads += static_cast<uint64_t>(a.ms);
    }
    return reads;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    Script script;
    std::string error;
    if (!parseScript(text, &script, &error)) {
        FUZZ_CHECK(error.rfind("line ", 0) == 0);
        return 0;
    }
    for (const auto& a : script.actions) {
        FUZZ_CHECK(a.x >= 0 && a.x <= 639 && a.y >= 0 && a.y <= 479);
        FUZZ_CHECK(a.line >= 1);
        if (a.kind == ScriptAction::Kind::keys) FUZZ_CHECK(!a.keys.empty());
    }
    uint64_t budget = readBudget(script);
    if (budget > 2000000) return 0;  // long waits: too slow to play here

    // A program that polls like the main loop: a key, then the mouse, and
    // now and then the clock; it takes the keys it finds.
    HeadlessBackend machine;
    machine.recordPorts = false;
    ScriptPlayer player(machine, script);
    int shots = 0;
    player.onShot = [&](const std::string&) { ++shots; };
    machine.onInputRequest = [&](bool keyboard) { player.step(keyboard); };
    uint64_t reads = 0;
    bool off = false;
    try {
        for (;;) {
            uint8_t c, s;
            machine.keyboardTake(&c, &s);
            int16_t b, x, y;
            machine.mouseRead(&b, &x, &y);
            FUZZ_CHECK(x >= 0 && x <= 639 && y >= 0 && y <= 479);
            if ((reads & 7) == 0) machine.timeOfDay();
            reads += 2;
            FUZZ_CHECK(reads <= budget);
        }
    } catch (const PowerOff&) {
        off = true;
    }
    FUZZ_CHECK(off);
    FUZZ_CHECK(player.linesDone() == script.actions.size());
    return 0;
}
