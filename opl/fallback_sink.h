// The writes for a sink of another kind (a board), with the emulated chip
// beside it: the emulator plays too when the user asks for both, and takes
// over when the sink is lost (a board unplugged). Then the emulator is given
// the chip's registers as the program last wrote them, every key off, so
// that the next play sounds on it as it would have on the board; nothing of
// the session is lost, and the note that was sounding ends.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "opl/opl_sink.h"

class FallbackSink : public OplSink {
public:
    // The emulator is the host's and outlives this sink; with alsoEmulated
    // it is given every write from the start.
    FallbackSink(std::unique_ptr<OplSink> primary, OplSink* emulator, bool alsoEmulated);

    void write(OplWrite w) override;
    void setGains(float left, float right) override;
    void finish() override;
    // The sink that plays, or both: "the OPL board on /dev/ttyUSB0 (...)
    // and the emulated chip (nuked)".
    std::string describe() const override;

    // Looks whether the sink has been lost; the first time it has, the
    // emulator takes over and onLost is told why (the program's thread, as
    // often as it likes; write() looks too).
    void check();
    bool primaryPlays() const { return primaryActive; }
    bool emulatorPlays() const { return emulatorActive; }
    OplSink& primarySink() { return *primary; }

    // The reason the sink gave; the emulator has the chip's state by then,
    // and plays unless it did already.
    std::function<void(const std::string& reason)> onLost;

private:
    std::unique_ptr<OplSink> primary;
    OplSink* emulator;
    bool primaryActive = true, emulatorActive;
    std::array<uint8_t, 256> registers{};
    std::array<bool, 256> written{};
};
