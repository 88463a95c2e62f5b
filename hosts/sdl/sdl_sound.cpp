#include "hosts/sdl/sdl_sound.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "hosts/sdl/quiet_stderr.h"

// ------------------------------------------------------------------ device

namespace {
// 2.6 ms at the chip's rate: a write is heard within one buffer.
constexpr int kBufferFrames = 128;
// A device that cannot be let go at rest: half as many wake-ups of the audio
// thread while the editor waits, and a write heard within 5.1 ms.
constexpr int kHeldBufferFrames = 256;
// The longest the end of the program waits for the last sound.
constexpr auto kFinishLimit = std::chrono::milliseconds(500);
// How long the output takes to fade out at the end.
constexpr double kFadeSeconds = 0.005;
// A device that, once opened, has asked for this many buffers within the
// time of one more plays a note written at its opening on time.
constexpr int kPacedBuffers = 3;

int64_t steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

OplSinkChoice desktopOplChoice(const char* value, std::string* warning) {
    OplSinkChoice choice;
    std::string error;
    if (value != nullptr && !parseOplSinkChoice(value, &choice, &error))
        *warning = "sfxed: unknown OPL emulator \"" + std::string(value) +
                   "\" in SFXED_OPL (nuked, mame or woody, with -opl2 for a plain OPL2); using nuked";
    return choice;
}

std::string DesktopSound::describe() const { return "the emulated chip (" + emulatorName + ")"; }

void DesktopSound::open(std::vector<std::string>* warnings) {
    if (state != State::unopened) return;
    state = State::mute;
    std::string error;
    framesWanted = kBufferFrames;
    {
        QuietStderr quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            warnings->push_back(std::string("sfxed: no sound: ") + SDL_GetError());
            return;
        }
    }
    if (!openDevice(&error)) {
        warnings->push_back("sfxed: no sound: " + error);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    chip = std::make_unique<OplRenderer>(createOplEmulator(emulatorName, obtained.freq), obtained.freq);
    chip->setGains(gainLeft, gainRight);
    for (const auto& w : early) chip->writeRegister(w.reg, w.value);
    early.clear();
    early.shrink_to_fit();
    chipOutput.store(chip.get(), std::memory_order_release);
    // SDL's disk driver records the session into a file, which it starts
    // anew at every opening: it keeps the device, silences and all.
    const char* driver = SDL_GetCurrentAudioDriver();
    restsDevice = driver == nullptr || std::strcmp(driver, "disk") != 0;
    state = State::playing;
    start();
}

bool DesktopSound::openDevice(std::string* error) {
    QuietStderr quiet;
    SDL_AudioSpec wanted{};
    wanted.freq = chip ? chip->rate() : kOplNativeRateHz;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = static_cast<Uint16>(framesWanted);
    wanted.callback = &DesktopSound::audioCallback;
    wanted.userdata = this;
    // The buffer size stays as asked, so that a write is heard within one
    // buffer; the channels may be the device's, and so may the rate the
    // first time. Opened again, the device plays at the chip's rate (SDL
    // converts if it has to).
    int changes = SDL_AUDIO_ALLOW_CHANNELS_CHANGE | (chip ? 0 : SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    int64_t before = steadyNs();
    device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, changes);
    openingNs = steadyNs() - before;
    if (device == 0) {
        *error = SDL_GetError();
        return false;
    }
    ++opens;
    return true;
}

void DesktopSound::start() {
    buffersAsked.store(0, std::memory_order_relaxed);
    pacedBufferNs.store(0, std::memory_order_relaxed);
    startedNs = steadyNs();
    SDL_PauseAudioDevice(device, 0);
}

void DesktopSound::closeDevice() {
    SDL_CloseAudioDevice(device);
    device = 0;
}

DesktopSound::~DesktopSound() {
    if (state == State::unopened || state == State::mute) return;
    if (device != 0) closeDevice();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void DesktopSound::writeRegister(OplWrite w) {
    switch (state) {
    case State::unopened: early.push_back(w); return;
    case State::mute: return;
    case State::resting: {
        // The write goes to the chip first, so that the first buffer of the
        // device carries it.
        chip->writeRegister(w.reg, w.value);
        std::string error;
        if (!openDevice(&error)) {
            std::fprintf(stderr, "sfxed: no sound: %s\n", error.c_str());
            state = State::mute;
            return;
        }
        state = State::playing;
        start();
        return;
    }
    case State::playing: chip->writeRegister(w.reg, w.value); return;
    }
}

void DesktopSound::setGains(float left, float right) {
    gainLeft = left;
    gainRight = right;
    if (chip) chip->setGains(left, right);
}

void DesktopSound::letGoWhileResting() {
    if (state != State::playing) return;
    if (!restsDevice) {
        if (slowToStart && !widened && chip->atRest()) {
            widened = true;
            framesWanted = kHeldBufferFrames;
            closeDevice();
            std::string error;
            if (!openDevice(&error)) {
                std::fprintf(stderr, "sfxed: no sound: %s\n", error.c_str());
                state = State::mute;
                return;
            }
            start();
        }
        return;
    }
    int64_t paced = pacedBufferNs.load(std::memory_order_acquire);
    if (paced == 0) return;
    // A device slower to open and get going than its buffers last stays
    // open from now on.
    int64_t bufferNs = 1'000'000'000LL * obtained.samples / std::max(obtained.freq, 1);
    if (openingNs + (paced - startedNs) > (kPacedBuffers + 1) * bufferNs) {
        restsDevice = false;
        slowToStart = true;
        return;
    }
    if (!chip->atRest()) return;
    closeDevice();
    state = State::resting;
}

void DesktopSound::finish() {
    if (state != State::playing) return;
    auto until = std::chrono::steady_clock::now() + kFinishLimit;
    auto waitWhile = [&](auto condition) {
        while (condition() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    // The buffer that carries the last writes has gone to the device once
    // the one after it is being made.
    waitWhile([&] { return chip->writesWaiting() || chip->buffersRendered() <= chip->lastWritesBuffer(); });
    waitWhile([&] { return chip->frozenLevelDecaying(); });
    // And the first buffer below hearing has gone to the device too, so
    // that what was played last is quiet, not the end of the fall.
    const uint64_t quiet = chip->buffersRendered();
    waitWhile([&] { return chip->buffersRendered() <= quiet; });
    // A note that still sounds (Esc in the middle of it) fades out over the
    // last few milliseconds, as a card's output would not have stopped in
    // the middle of a wave: the DOS program ended and the chip went on. The
    // faded buffer has gone to the device once the one after it is made.
    chip->fadeOut(static_cast<int>(std::lround(kFadeSeconds * chip->rate())));
    waitWhile([&] { return chip->fadedBuffer() == 0; });
    const uint64_t faded = chip->fadedBuffer();
    waitWhile([&] { return chip->buffersRendered() <= faded; });
}

void DesktopSound::observeBuffers(std::function<void(const int16_t* mono, int frames)> observer) {
    if (!chip) return;
    if (device != 0) SDL_LockAudioDevice(device);
    chip->onBuffer = std::move(observer);
    if (device != 0) SDL_UnlockAudioDevice(device);
}

void DesktopSound::audioCallback(void* self, Uint8* stream, int length) {
    auto* sound = static_cast<DesktopSound*>(self);
    if (sound->buffersAsked.fetch_add(1, std::memory_order_relaxed) + 1 == kPacedBuffers)
        sound->pacedBufferNs.store(steadyNs(), std::memory_order_release);
    int channels = sound->obtained.channels;
    int frames = length / (channels * static_cast<int>(sizeof(int16_t)));
    sound->chip->render(reinterpret_cast<int16_t*>(stream), frames, channels);
}
