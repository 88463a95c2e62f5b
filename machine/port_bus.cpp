#include "machine/port_bus.h"

#include <cstdio>
#include <cstdlib>

void PortBus::attach(uint16_t first, uint16_t last, PortDevice& device) {
    if (count == kMaxRanges) {
        std::fprintf(stderr, "sfxed: more than %zu devices on the port bus\n", kMaxRanges);
        std::abort();
    }
    ranges[count++] = {first, last, &device};
}

uint8_t PortBus::read(uint16_t port) {
    for (size_t i = 0; i < count; ++i)
        if (ranges[i].first <= port && port <= ranges[i].last) return ranges[i].device->readPort(port);
    return 0xFF;
}

void PortBus::write(uint16_t port, uint8_t value) {
    for (size_t i = 0; i < count; ++i)
        if (ranges[i].first <= port && port <= ranges[i].last) {
            ranges[i].device->writePort(port, value);
            return;
        }
}

namespace {
char hexDigit(unsigned v) { return "0123456789ABCDEF"[v & 15]; }
}  // namespace

size_t formatPortOperation(const PortOperation& op, char* line) {
    size_t n = 0;
    auto put = [&](const char* s) {
        while (*s) line[n++] = *s++;
    };
    put(op.write ? "out " : "in ");
    // Three hex digits at least, as printf's %03X gives them.
    if (op.port > 0xFFF) line[n++] = hexDigit(op.port >> 12);
    line[n++] = hexDigit(op.port >> 8);
    line[n++] = hexDigit(op.port >> 4);
    line[n++] = hexDigit(op.port);
    if (op.write) {
        line[n++] = ' ';
        line[n++] = hexDigit(op.value >> 4);
        line[n++] = hexDigit(op.value);
    }
    line[n++] = '\n';
    return n;
}

std::string formatPortLog(const std::vector<PortOperation>& log) {
    std::string out;
    out.reserve(log.size() * 11);
    char line[kPortLogLineMax];
    for (const auto& op : log) out.append(line, formatPortOperation(op, line));
    return out;
}
