#include "machine/opl2_device.h"

#include "machine/platform.h"

uint8_t Opl2Device::readPort(uint16_t port) {
    // The program reads the status only to wait after a write; the timers
    // it would show are never started.
    return port == kOplAddressPort ? kIdleStatus : 0xFF;
}

void Opl2Device::writePort(uint16_t port, uint8_t value) {
    if (port == kOplAddressPort) {
        latched = value;
        return;
    }
    OplWrite w{latched, value};
    if (keepLog) log.push_back({clock ? clock() : 0, w});
    if (sink != nullptr) sink->write(w);
}

std::vector<OplWrite> Opl2Device::writes() const {
    std::vector<OplWrite> out;
    out.reserve(log.size());
    for (const auto& entry : log) out.push_back(entry.write);
    return out;
}
