// The Sound Blaster mixer behind ports 0x224 (register select) and 0x225
// (data): the volumes the chip's output passes through.
#pragma once

#include <cstdint>
#include <functional>

#include "machine/port_bus.h"

// The volumes of a Sound Blaster 16 mixer: master and FM, left and right,
// 5 bits each in steps of 2 dB (31 is 0 dB). The Sound Blaster Pro
// registers 0x22 and 0x26 are the same volumes with 4 bits a side, as on
// the card. Every other register only keeps what was written.
class MixerModel {
public:
    MixerModel();
    void selectRegister(uint8_t index) { selected = index; }
    void write(uint8_t value);  // to the selected register
    uint8_t read() const;       // from the selected register
    // The factor on the FM output of one side (0 left, 1 right).
    float fmGain(int side) const;

private:
    void reset();
    uint8_t selected = 0;
    uint8_t registers[256];
    uint8_t master[2];
    uint8_t fm[2];
};

class MixerDevice : public PortDevice {
public:
    uint8_t readPort(uint16_t port) override;
    void writePort(uint16_t port, uint8_t value) override;

    const MixerModel& model() const { return mixer; }
    // Called after every write of a mixer register (the desktop puts the
    // FM gains on its output here).
    std::function<void()> onChange;

private:
    MixerModel mixer;
};
