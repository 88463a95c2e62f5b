// The OPL2 (YM3812) behind ports 0x388 and 0x389 as the program sees it: a
// write to 0x388 selects a register, a write to 0x389 puts a byte into it,
// a read of 0x388 gives the status. The sound itself is the backend's: each
// register write goes to its sink (opl/opl_sink.h: the desktop's emulated
// chip, a recording), and the device can keep a log of them with their
// times for tests and sfxtool.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "opl/opl_sink.h"
#include "opl/opl_write.h"
#include "machine/port_bus.h"

struct TimedOplWrite {
    int64_t timeMs;  // the backend's clock when the byte was written
    OplWrite write;
    bool operator==(const TimedOplWrite&) const = default;
};

class Opl2Device : public PortDevice {
public:
    // The status of an OPL2 with no timer running.
    static constexpr uint8_t kIdleStatus = 0x06;

    uint8_t readPort(uint16_t port) override;
    void writePort(uint16_t port, uint8_t value) override;

    // Receives every register write as it is made (no log needed); the
    // backend's, which outlives the program's run.
    OplSink* sink = nullptr;
    // With keepLog, every register write is kept in log; off by default, so
    // a long session keeps nothing.
    bool keepLog = false;
    std::vector<TimedOplWrite> log;
    // The time stamps of the log.
    std::function<int64_t()> clock;
    // The writes of the log without their times.
    std::vector<OplWrite> writes() const;

    uint8_t selectedRegister() const { return latched; }

private:
    uint8_t latched = 0;
};
