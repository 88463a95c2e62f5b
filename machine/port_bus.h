// The PC's I/O ports: a small table of devices, each answering a range of
// ports, and an optional log of every port operation the program makes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A device on the bus. It sees the port number, so one device can answer a
// range (an address port and its data port).
class PortDevice {
public:
    virtual ~PortDevice() = default;
    virtual uint8_t readPort(uint16_t port) = 0;
    virtual void writePort(uint16_t port, uint8_t value) = 0;
};

class PortBus {
public:
    // The device answers the ports first to last. A port claimed twice goes
    // to the device attached first.
    void attach(uint16_t first, uint16_t last, PortDevice& device);
    // A port no device answers reads 0xFF (the bus floats high); a write to
    // it goes nowhere.
    uint8_t read(uint16_t port);
    void write(uint16_t port, uint8_t value);

private:
    struct Range {
        uint16_t first, last;
        PortDevice* device;
    };
    static constexpr size_t kMaxRanges = 8;
    std::array<Range, kMaxRanges> ranges{};
    size_t count = 0;
};

struct PortOperation {
    bool write;
    uint16_t port;
    uint8_t value;  // 0 for a read
    bool operator==(const PortOperation&) const = default;
};

// Where the log of port operations goes, one call per operation, in order.
class PortLog {
public:
    virtual ~PortLog() = default;
    virtual void record(const PortOperation& operation) = 0;
};

// One operation as a line of sfxtool's port log: "out 388 B0\n" or
// "in 388\n" (upper-case hex). Returns the length; line holds at least
// kPortLogLineMax bytes.
constexpr size_t kPortLogLineMax = 16;
size_t formatPortOperation(const PortOperation& operation, char* line);
std::string formatPortLog(const std::vector<PortOperation>& log);
