// The headless machine: the PC with no window and no sound. The screen is
// kept in memory, the time of day is a virtual clock, the mouse and the
// keyboard are driven by the caller (the script player of sfxtool run, or
// a test), and every port operation and register write can be kept.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "machine/pc.h"

// Thrown when the user's actions are over (the end of a script): the
// machine is switched off wherever the program is.
struct PowerOff {};

class HeadlessBackend : public PcMachine, private PortLog {
public:
    HeadlessBackend();

    // --- set-up by the runner
    std::string tail;  // the command tail
    // Every port operation in portLog; off, none is kept. (A caller may log
    // them elsewhere through portLogTo.) The OPL2's register writes are kept
    // in opl.log unless opl.keepLog is turned off.
    bool recordPorts = true;
    std::vector<PortOperation> portLog;
    std::vector<std::string> consoleLines;
    // Called before every mouse or keyboard read; the script player feeds
    // the next user action from here. Without it, the machine is switched
    // off at the first read: the run is start-up alone.
    // The argument tells whether the program reads the keyboard (true) or
    // the mouse (false).
    std::function<void(bool keyboard)> onInputRequest;

    // --- the virtual clock, in milliseconds since midnight; it starts at
    // 12:00:00.00 and moves on 10 ms at every read of the time of day and
    // 1 ms at every read of the mouse or the keyboard.
    int64_t clockMs = 12LL * 3600 * 1000;

    // --- the program's idle polls, for a caller that lets time pass.
    // The caller changed the mouse or the keyboard during this read.
    void inputChanged();
    // While the program polls and does nothing else, each of its polls is
    // the same as the one before: the same reads of the input with the same
    // answers, and nothing in between. Moves the clock (and the read
    // counts) on by as many whole polls as keep it below untilMs, as if the
    // program had made them; the caller must leave the input as it is until
    // then. Nothing happens when the program did anything else since the
    // last polls.
    void skipIdlePolls(int64_t untilMs);

private:
    // PcMachine's host side.
    int64_t readClockMs() override;
    int64_t clockNowMs() const override { return clockMs; }
    void updateMouse() override { inputRead(false); }
    void updateKeyboard() override { inputRead(true); }
    void showConsoleLine(const std::string& text) override { consoleLines.push_back(text); }
    // PortLog
    void record(const PortOperation& operation) override;

    void inputRead(bool keyboard);

    // The reads of the input since the program last did anything else,
    // newest last (the last three of them).
    uint64_t idleSince = 0;  // activity() when they started
    bool idleReads[3] = {};  // true: the keyboard
    int idleCount = 0;
};
