// The sound of the desktop machine: the PC's OPL2 writes played by an
// emulated chip at the volumes of its Sound Blaster mixer, on the audio
// device.
#pragma once

#include <SDL_audio.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "opl/opl_renderer.h"
#include "opl/opl_sink.h"
#include "opl/opl_sinks.h"
#include "opl/opl_write.h"

// The emulated chip on the audio device. The device is opened when the
// window shows its first picture (so that probing for sound does not hold
// the window back) and is let go while the chip rests: SDL's audio thread
// wakes for every buffer, playing or paused, and an editor that waits for
// the user should cost nothing. The next write opens it again; the chip
// keeps its state meanwhile, and no write is lost. That is done only with
// a device that, once opened, asks for its buffers from the first one on at
// their pace, so that the first note after a rest is not late: a sound
// server that takes a tenth of a second and more to get its stream going
// (PulseAudio) keeps its device open; since its audio thread then wakes for
// every buffer while the editor waits, it is opened once more, with buffers
// twice as long, the first time the chip rests.
class DesktopSound : public OplSink {
public:
    // Nothing opened yet: the writes wait for open(). The emulator is one
    // of createOplEmulator's names.
    explicit DesktopSound(std::string emulator = "nuked") : emulatorName(std::move(emulator)) {}
    // Opens at once (benchmarks).
    explicit DesktopSound(std::vector<std::string>* warnings) { open(warnings); }
    ~DesktopSound() override;
    DesktopSound(const DesktopSound&) = delete;
    DesktopSound& operator=(const DesktopSound&) = delete;

    // Opens the audio device and the emulator, and plays the writes made so
    // far. Without a device the writes go nowhere and nothing is heard;
    // *warnings then says why (one line).
    void open(std::vector<std::string>* warnings);

    // The program's thread: a register write of the OPL2, the mixer's FM
    // volumes (factors on the left and right output).
    void writeRegister(OplWrite w);
    void write(OplWrite w) override { writeRegister(w); }
    void setGains(float left, float right) override;
    std::string describe() const override;

    // The program's thread, while it waits: lets the device go if the chip
    // rests and the output is silent.
    void letGoWhileResting();
    // Before the program ends: lets the writes made so far be played, and
    // a level the chip froze at (Quit's silencing writes) decay, at most
    // half a second, so that the sound ends in silence and not in a step.
    void finish() override;

    // Hands every buffer's mono chip output to the observer on the audio
    // thread (benchmarks).
    void observeBuffers(std::function<void(const int16_t* mono, int frames)> observer);
    OplRenderer* renderer() { return chipOutput.load(std::memory_order_acquire); }
    int bufferFrames() const { return obtained.samples; }
    bool deviceOpen() const { return device != 0; }
    // How often the device has been opened (tests, benchmarks), and whether
    // it is still let go at rest (false once it was slow to start).
    int deviceOpens() const { return opens; }
    bool letsGoAtRest() const { return restsDevice; }
    // Treats the device as one that is slow to start (tests).
    void treatAsSlowToStart() {
        slowToStart = true;
        restsDevice = false;
    }

private:
    bool openDevice(std::string* error);
    void closeDevice();
    static void audioCallback(void* self, Uint8* stream, int length);

    enum class State { unopened, playing, resting, mute };
    State state = State::unopened;
    SDL_AudioDeviceID device = 0;
    SDL_AudioSpec obtained{};
    int opens = 0;
    bool restsDevice = true;
    // The device was slow to get going, and whether it has been opened
    // again with the longer buffers of a device that stays open.
    bool slowToStart = false, widened = false;
    int framesWanted = 0;  // the buffer asked for; set by open()
    // What the last opening of the device took, when it was started, how
    // many buffers it has asked for since and when it asked for the
    // kPacedBuffers-th (0: not yet).
    int64_t openingNs = 0, startedNs = 0;
    std::atomic<int> buffersAsked{0};
    std::atomic<int64_t> pacedBufferNs{0};
    void start();
    std::unique_ptr<OplRenderer> chip;
    std::atomic<OplRenderer*> chipOutput{nullptr};
    // Before open(): the writes and the gains, in their order.
    std::vector<OplWrite> early;
    float gainLeft = 1.0f, gainRight = 1.0f;
    std::string emulatorName = "nuked";
};

// Where SFXED_OPL sends the OPL2's writes (opl/opl_sinks.h): an emulator
// named in any case ("nuked", the default, "mame" or "woody", each also
// with "-opl2": a plain OPL2 over it), or a sink of another kind. A text that names nothing gives nuked and a warning.
OplSinkChoice desktopOplChoice(const char* environmentValue, std::string* warning);
