#include "hosts/headless/headless.h"

HeadlessBackend::HeadlessBackend() {
    portLogTo = this;
    opl.keepLog = true;
}

void HeadlessBackend::record(const PortOperation& operation) {
    if (recordPorts) portLog.push_back(operation);
}

int64_t HeadlessBackend::readClockMs() {
    int64_t now = clockMs;
    clockMs += 10;
    return now;
}

void HeadlessBackend::inputRead(bool keyboard) {
    clockMs += 1;
    if (activity() != idleSince) {
        idleSince = activity();
        idleCount = 0;
    }
    if (idleCount == 3) {
        idleReads[0] = idleReads[1];
        idleReads[1] = idleReads[2];
        --idleCount;
    }
    idleReads[idleCount++] = keyboard;
    if (onInputRequest)
        onInputRequest(keyboard);
    else
        throw PowerOff{};
}

void HeadlessBackend::inputChanged() {
    // This read already gives the new input: the polls start again with it.
    if (idleCount == 0) return;
    idleReads[0] = idleReads[idleCount - 1];
    idleCount = 1;
}

void HeadlessBackend::skipIdlePolls(int64_t untilMs) {
    if (idleCount < 2 || activity() != idleSince) return;
    const bool now = idleReads[idleCount - 1];
    // A poll of one read (the wait for a release reads only the mouse), or
    // of two (a read of the keyboard, then of the mouse).
    int period = 0;
    if (idleReads[idleCount - 2] == now)
        period = 1;
    else if (idleCount == 3 && idleReads[0] == now)
        period = 2;
    if (period == 0) return;
    // Each read moves the clock on by 1 ms; the polls skipped end at a read
    // of the same kind as this one, with the clock still below untilMs.
    int64_t polls = (untilMs - 1 - clockMs) / period;
    if (polls <= 0) return;
    clockMs += polls * period;
    if (period == 1) {
        (now ? keyboardReads : mouseReads) += static_cast<uint64_t>(polls);
    } else {
        keyboardReads += static_cast<uint64_t>(polls);
        mouseReads += static_cast<uint64_t>(polls);
    }
}
