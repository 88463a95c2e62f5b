#include "opl/fallback_sink.h"

#include "opl/chip_facts.h"

namespace {
constexpr uint8_t kDrumKeys = 0x1F;  // of 0xBD
}

FallbackSink::FallbackSink(std::unique_ptr<OplSink> sink, OplSink* emulated, bool alsoEmulated)
    : primary(std::move(sink)), emulator(emulated), emulatorActive(alsoEmulated) {}

void FallbackSink::write(OplWrite w) {
    registers[w.reg] = w.value;
    written[w.reg] = true;
    if (primaryActive) primary->write(w);
    if (emulatorActive) emulator->write(w);
    check();
}

void FallbackSink::check() {
    std::string reason;
    if (!primaryActive || !primary->lost(&reason)) return;
    primaryActive = false;
    if (!emulatorActive) {
        // The registers in their order, every key off: what was set up
        // stays, and no note that ended long ago on the board starts again.
        for (int reg = 0; reg < 256; ++reg) {
            if (!written[static_cast<size_t>(reg)]) continue;
            uint8_t value = registers[static_cast<size_t>(reg)];
            if (reg >= kOplKeyBlock && reg < kOplKeyBlock + kOplChannels) value &= static_cast<uint8_t>(~kOplKeyOn);
            if (reg == kOplRhythm) value &= static_cast<uint8_t>(~kDrumKeys);
            emulator->write({static_cast<uint8_t>(reg), value});
        }
        emulatorActive = true;
    }
    if (onLost) onLost(reason);
}

void FallbackSink::setGains(float left, float right) {
    primary->setGains(left, right);
    emulator->setGains(left, right);
}

void FallbackSink::finish() {
    primary->finish();
    if (emulatorActive) emulator->finish();
}

std::string FallbackSink::describe() const {
    if (!primaryActive) return emulator->describe();
    return emulatorActive ? primary->describe() + " and " + emulator->describe() : primary->describe();
}
