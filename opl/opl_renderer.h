// The emulated chip as an audio device pulls it: register writes queued from
// the program's side, buffers of samples rendered on the audio side. The
// desktop's audio thread and the web page's audio worklet both run one.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "opl/opl_emulator.h"
#include "opl/output_stage.h"

// The chip's output through the card's output stage (output_stage.h), as
// the audio device pulls it. Register writes from the program's thread are
// queued and reach the chip in their order at the start of the next buffer.
// The chip is not run once, for a second with nothing written, the output
// has stayed below hearing or the chip's own output has stood still (a
// frozen chip after Stop Fx): a note that has died away costs nothing, and
// the next write starts the chip again. A level the chip froze at decays in
// the output stage meanwhile, the emulator resting or not.
class OplRenderer {
public:
    OplRenderer(std::unique_ptr<OplEmulator> chip, int rateHz);

    // The program's thread.
    void writeRegister(uint8_t reg, uint8_t value);
    void setGains(float left, float right);

    // The audio thread: fills frames of interleaved 16-bit samples on the
    // given number of channels. Left goes to the first channel, right to
    // the second; a single channel gets their mean.
    void render(int16_t* out, int frames, int channels);

    bool chipRunning() const { return running.load(std::memory_order_relaxed); }
    // The chip rests and the output is silent, with no write waiting: the
    // audio device may go until the next write.
    bool atRest() const;
    // What the audio side has done, for the program's side to wait on: the
    // buffers rendered so far, the number of the one that carried the last
    // writes, whether writes wait for the next one, and whether the last
    // buffer was a level the chip froze at, still decaying in the output
    // stage.
    uint64_t buffersRendered() const { return rendered.load(std::memory_order_acquire); }
    uint64_t lastWritesBuffer() const { return writesBuffer.load(std::memory_order_acquire); }
    bool writesWaiting() const;
    bool frozenLevelDecaying() const { return decaying.load(std::memory_order_acquire); }
    // The program's thread, before the device closes: from the next buffer
    // on the output falls to silence over the frames and stays silent, so
    // that a device closed while a note sounds does not end in a step (a
    // click). fadedBuffer() is the number of the buffer in which it reached
    // silence (0: not yet).
    void fadeOut(int frames) { fadeAsked.store(std::max(1, frames), std::memory_order_release); }
    uint64_t fadedBuffer() const { return faded.load(std::memory_order_acquire); }
    int rate() const { return rateHz; }
    const char* chipName() const { return chip->name(); }

    // Called on the audio thread with every buffer's mono chip output
    // (benchmarks). Set it while the audio thread is held
    // (DesktopSound::observeBuffers).
    std::function<void(const int16_t* mono, int frames)> onBuffer;

private:
    struct RegisterWrite {
        uint8_t reg, value;
    };
    std::unique_ptr<OplEmulator> chip;
    int rateHz;
    mutable std::mutex queueLock;
    std::vector<RegisterWrite> queued;    // guarded by queueLock
    std::vector<RegisterWrite> applying;  // audio thread only
    std::atomic<float> gainLeft{1.0f}, gainRight{1.0f};
    std::atomic<bool> running{false};
    std::atomic<bool> silent{true};
    std::atomic<bool> decaying{false};
    std::atomic<uint64_t> rendered{0}, writesBuffer{0};
    std::atomic<int> fadeAsked{0};     // frames of the fade asked for
    std::atomic<uint64_t> faded{0};    // the buffer that reached silence
    int fadeFrames = 0, fadeDone = 0;  // audio thread: the fade going on
    int quietFrames = 0;
    int16_t lastChipSample = 0;
    OutputCoupling coupling;
    std::vector<int16_t> mono, line;
};
