#include "host/host_clock.h"

#include <algorithm>
#include <chrono>
#include <ctime>

int64_t localTimeOfDayMs() {
    auto wall = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(wall);
    std::tm local{};
    localtime_r(&seconds, &local);
    auto sinceSecond = wall - std::chrono::system_clock::from_time_t(seconds);
    int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(sinceSecond).count();
    return ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000LL + std::clamp<int64_t>(ms, 0, 999);
}
