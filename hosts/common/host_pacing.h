// How a host that shows the PC on a real screen paces itself while the
// program waits by polling (the desktop window and the web page alike).
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

// The picture is brought up to date at most this often (about 60 times a
// second).
constexpr uint64_t kFrameMs = 16;
// A read of the mouse that finds nothing new waits this long for the next
// event, and longer once nothing has happened for a second. An event ends
// the wait at once, so a click is seen as it comes; while the program
// waits there nothing else can change the screen.
constexpr int kIdleWaitMs = 10;
constexpr int kLongIdleWaitMs = 100;
constexpr uint64_t kLongIdleAfterMs = 1000;
// Reads of the time of day closer together than this are a waiting loop:
// each such read gives up a millisecond first.
constexpr auto kQuickTimeReads = std::chrono::milliseconds(2);

// How long a read of the mouse that found nothing new waits for the next
// event: kIdleWaitMs, kLongIdleWaitMs once nothing has happened for
// kLongIdleAfterMs, and no longer than until the next frame is due when a
// picture is held back by the frame rate.
inline int idleWaitMs(uint64_t nowMs, uint64_t lastEventMs, uint64_t lastRefreshMs, bool pictureHeldBack) {
    int timeout = nowMs - lastEventMs > kLongIdleAfterMs ? kLongIdleWaitMs : kIdleWaitMs;
    if (pictureHeldBack) timeout = std::clamp(static_cast<int>(lastRefreshMs + kFrameMs - nowMs), 1, timeout);
    return timeout;
}
