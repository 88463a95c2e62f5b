#include "hosts/sdl/sdl_player.h"

#include <SDL.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "host/interrupt.h"
#include "hosts/sdl/quiet_stderr.h"

namespace {
constexpr auto kPoll = std::chrono::milliseconds(5);
// 5.1 ms at the chip's rate: Ctrl+C is heard within one buffer.
constexpr int kBufferFrames = 256;
}  // namespace

EffectPlayer::~EffectPlayer() {
    if (device == 0) return;
    silence();
    SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool EffectPlayer::open(const std::string& emulator, std::string* error) {
    if (!createOplEmulator(emulator, kOplNativeRateHz)) {
        *error = "unknown emulator '" + emulator + "'";
        return false;
    }
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        *error = SDL_GetError();
        return false;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = kOplNativeRateHz;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = kBufferFrames;
    wanted.callback = &EffectPlayer::audioCallback;
    wanted.userdata = this;
    // The rate and the channels may be the device's; the chip renders at
    // the rate the device plays.
    device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained,
                                 SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (device == 0) {
        *error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    chip = std::make_unique<OplRenderer>(createOplEmulator(emulator, obtained.freq), obtained.freq);
    SDL_PauseAudioDevice(device, 0);
    return true;
}

std::string EffectPlayer::describe() const {
    const char* driver = SDL_GetCurrentAudioDriver();
    return std::string(driver ? driver : "audio") + " at " + std::to_string(obtained.freq) + " Hz, " +
           std::to_string(obtained.channels) + " channel" + (obtained.channels == 1 ? "" : "s");
}

void EffectPlayer::audioCallback(void* self, Uint8* stream, int length) {
    auto* p = static_cast<EffectPlayer*>(self);
    const int channels = p->obtained.channels;
    const int frames = length / (channels * static_cast<int>(sizeof(int16_t)));
    // The interrupt is seen here, at the next buffer, whatever the main
    // thread is doing.
    if (interrupted() || p->silent.load()) {
        std::memset(stream, 0, static_cast<size_t>(length));
        p->silentBufferOut.store(true);
    } else {
        p->chip->render(reinterpret_cast<int16_t*>(stream), frames, channels);
    }
    p->framesOut.fetch_add(frames);
}

bool EffectPlayer::play(const std::vector<OplWrite>& writes, double seconds) {
    if (interrupted()) return false;
    silent.store(false);
    // The writes reach the chip at the start of the next buffer the device
    // pulls; the note lasts from there.
    const long long from = framesOut.load() + obtained.samples;
    for (const OplWrite& w : writes) chip->writeRegister(w.reg, w.value);
    const long long until = from + static_cast<long long>(seconds * obtained.freq);
    while (framesOut.load() < until) {
        if (interrupted()) return false;
        std::this_thread::sleep_for(kPoll);
    }
    return !interrupted();
}

void EffectPlayer::silence() {
    silentBufferOut.store(false);
    silent.store(true);
    const auto give = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (!silentBufferOut.load() && std::chrono::steady_clock::now() < give) std::this_thread::sleep_for(kPoll);
}
