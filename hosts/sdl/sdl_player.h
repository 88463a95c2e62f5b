// Effects played on the default audio device, one after another, through
// the chip chain of the desktop and the web page (OplRenderer, with the
// card's output stage): what `sfxtool play` hears.
#pragma once

#include <SDL_audio.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "opl/opl_write.h"
#include "opl/opl_renderer.h"

class EffectPlayer {
public:
    EffectPlayer() = default;
    ~EffectPlayer();
    EffectPlayer(const EffectPlayer&) = delete;
    EffectPlayer& operator=(const EffectPlayer&) = delete;

    // Opens the device with a fresh chip of the named emulator and starts
    // it; false and *error when there is no device or no such emulator.
    bool open(const std::string& emulator, std::string* error);
    // "disk at 49716 Hz, 2 channels": the driver and what the device took.
    std::string describe() const;

    // Sends writes to the chip and plays on for the given length of the
    // device's own output (counted in the frames it has pulled, from the
    // buffer that carries the writes). False as soon as an interrupt came
    // (host/interrupt.h), which silences the device from its next buffer.
    bool play(const std::vector<OplWrite>& writes, double seconds);
    // Makes sure the device is giving silence (after an interrupt, or a
    // note cut short), waiting for at most one buffer more.
    void silence();

private:
    static void audioCallback(void* self, Uint8* stream, int length);
    SDL_AudioDeviceID device = 0;
    SDL_AudioSpec obtained{};
    std::unique_ptr<OplRenderer> chip;
    std::atomic<long long> framesOut{0};       // frames the device has pulled
    std::atomic<bool> silent{false};           // set by play(), cleared by silence()
    std::atomic<bool> silentBufferOut{false};  // a buffer of silence has gone out
};
