#include "tools/sfxtool/render/render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "opl/opl_emulator.h"
#include "host/parallel_work.h"

namespace {
int framesFor(double seconds, int rateHz) { return static_cast<int>(std::lround(seconds * rateHz)); }
}  // namespace

std::string whyWritesAreSilent(const std::vector<OplWrite>& writes) {
    // The chip after a reset holds 0 in every register.
    uint8_t reg[256] = {};
    for (const auto& w : writes) reg[w.reg] = w.value;
    bool keyed = false;
    for (int c = 0; c < kOplChannels; ++c) {
        if ((reg[oplChannelRegister(kOplKeyBlock, c)] & kOplKeyOn) == 0) continue;
        keyed = true;
        bool carrierStarts = (reg[oplOperatorRegister(kOplAttackDecay, c, true)] >> 4) != 0;
        bool modulatorHeard = (reg[oplChannelRegister(kOplFeedbackConnection, c)] & OplFeedbackBits::additive) != 0;
        bool modulatorStarts = (reg[oplOperatorRegister(kOplAttackDecay, c, false)] >> 4) != 0;
        if (carrierStarts || (modulatorHeard && modulatorStarts)) return "";
    }
    if (writes.empty()) return "nothing is written to the chip";
    if (!keyed) return "no key is set";
    return "the attack rate of every operator it sounds through is 0, so its note never starts";
}

bool renderWrites(const std::vector<OplWrite>& writes, const std::string& emulator, int rateHz, double seconds,
                  EffectSound* sound) {
    std::unique_ptr<OplEmulator> chip = createOplEmulator(emulator, rateHz);
    if (!chip) return false;
    chip->reset();
    for (const auto& w : writes) chip->write(w.reg, w.value);
    sound->rateHz = rateHz;
    sound->heard = false;
    sound->soundFrames = 0;
    std::vector<int16_t>& out = sound->samples;
    out.clear();

    bool fixed = seconds > 0;
    size_t total = static_cast<size_t>(framesFor(fixed ? seconds : kMaxSoundSeconds, rateHz));
    size_t hold = static_cast<size_t>(framesFor(kSilenceHoldSeconds, rateHz));
    // A sound that cannot start is cut at once, without running the chip
    // for the whole ten seconds.
    bool silent = !whyWritesAreSilent(writes).empty();
    if (!fixed && silent) total = hold;
    out.resize(total);
    constexpr size_t kBlock = 1024;
    size_t done = 0;
    size_t endOfSound = 0;  // one past the last sample above the silence level
    while (done < total) {
        size_t n = std::min(kBlock, total - done);
        chip->generate(out.data() + done, static_cast<int>(n));
        for (size_t i = done; i < done + n; ++i)
            if (std::abs(out[i]) > kSilenceLevel) endOfSound = i + 1;
        done += n;
        if (!fixed && endOfSound > 0 && done - endOfSound >= hold) break;
    }
    sound->heard = endOfSound > 0;
    sound->soundFrames = endOfSound;
    if (!fixed) out.resize(std::min(total, sound->heard ? endOfSound + hold : hold));
    return true;
}

namespace {

// An EffectSound as bytes, to come back from a worker process.
struct SoundHeader {
    int32_t rateHz;
    uint8_t heard;
    uint64_t soundFrames, samples;
};

std::string soundBytes(const EffectSound& sound) {
    SoundHeader h{sound.rateHz, sound.heard, sound.soundFrames, sound.samples.size()};
    std::string bytes(sizeof h + sound.samples.size() * sizeof(int16_t), '\0');
    std::memcpy(bytes.data(), &h, sizeof h);
    // (An empty vector may have no storage at all to copy from.)
    if (!sound.samples.empty())
        std::memcpy(bytes.data() + sizeof h, sound.samples.data(), sound.samples.size() * sizeof(int16_t));
    return bytes;
}

void soundFromBytes(const std::string& bytes, EffectSound* sound) {
    SoundHeader h;
    std::memcpy(&h, bytes.data(), sizeof h);
    sound->rateHz = h.rateHz;
    sound->heard = h.heard != 0;
    sound->soundFrames = h.soundFrames;
    sound->samples.resize(h.samples);
    if (h.samples > 0) std::memcpy(sound->samples.data(), bytes.data() + sizeof h, h.samples * sizeof(int16_t));
}

// What the sounds being rendered or waiting to be delivered may take.
constexpr double kSoundsInFlightBytes = 1024.0 * 1024 * 1024;

}  // namespace

bool renderEach(const std::vector<std::vector<OplWrite>>& writes, const std::vector<bool>& skip,
                const std::string& emulator, int rateHz, double seconds, int jobs,
                const std::function<bool(int, EffectSound&)>& deliver, std::string* error) {
    ParallelWork w;
    w.count = static_cast<int>(writes.size());
    int rendered = 0;
    for (size_t n = 0; n < writes.size(); ++n) rendered += skip[n] ? 0 : 1;
    w.workers = std::min(jobs > 0 ? jobs : availableCores(), std::max(1, rendered));
    // MAME's and Woody's chips keep the state of every chip in variables
    // they share (the current chip, its channels and LFO values, the tables
    // of the sample rate), so each renders in a worker process of its own;
    // every Nuked chip is a record of its own, and renders on a thread.
    w.kind = oplEmulatorOf(emulator) == kDefaultEmulator ? WorkersKind::threads : WorkersKind::processes;
    const double bytesPerSound = framesFor(seconds > 0 ? seconds : kMaxSoundSeconds, rateHz) * sizeof(int16_t);
    w.ahead = static_cast<int>(std::clamp(kSoundsInFlightBytes / std::max(1.0, bytesPerSound), 1.0, 2.0 * w.workers));
    w.work = [&](int n) {
        EffectSound sound;
        sound.rateHz = rateHz;
        if (!skip[static_cast<size_t>(n)])
            renderWrites(writes[static_cast<size_t>(n)], emulator, rateHz, seconds, &sound);
        return soundBytes(sound);
    };
    w.deliver = [&](int n, std::string& bytes) {
        EffectSound sound;
        soundFromBytes(bytes, &sound);
        bytes = std::string();
        return deliver(n, sound);
    };
    // (The text holds no name of the user's, only numbers and words.)
    w.note = [](const std::string& text) { std::fprintf(stderr, "sfxtool: note: %s\n", text.c_str()); };
    return doInOrder(w, error);
}

// A play rendered a part at a time on one chip.
class SteppedRender {
public:
    bool begin(const std::vector<OplWrite>& writes, const std::string& emulator, int rateHz) {
        chip = createOplEmulator(emulator, rateHz);
        if (!chip) return false;
        chip->reset();
        for (const auto& w : writes) chip->write(w.reg, w.value);
        rate = rateHz;
        done = 0;
        return true;
    }
    // The samples from where the last call ended to `seconds` in all.
    std::vector<int16_t> until(double seconds) {
        const size_t total = static_cast<size_t>(std::max(0, framesFor(seconds, rate)));
        std::vector<int16_t> more(total > done ? total - done : 0);
        for (size_t at = 0; at < more.size(); at += 1024)
            chip->generate(more.data() + at, static_cast<int>(std::min<size_t>(1024, more.size() - at)));
        done += more.size();
        return more;
    }

private:
    std::unique_ptr<OplEmulator> chip;
    int rate = 0;
    size_t done = 0;
};

namespace {

// Adds samples to a sound, keeping what it knows of where it is heard.
void appendSamples(EffectSound* sound, const std::vector<int16_t>& more) {
    for (int16_t v : more) {
        sound->samples.push_back(v);
        if (std::abs(v) > kSilenceLevel) sound->soundFrames = sound->samples.size();
    }
    sound->heard = sound->soundFrames > 0;
}

// A render's request to a worker: what to do, the rate, the length and the
// writes.
enum RequestKind : int32_t { kWhole, kBegin, kExtend };
struct RenderRequest {
    int32_t kind;
    int32_t rateHz;
    double seconds;
};

std::string requestBytes(RequestKind kind, const std::vector<OplWrite>& writes, int rateHz, double seconds) {
    RenderRequest r{kind, rateHz, seconds};
    std::string bytes(reinterpret_cast<const char*>(&r), sizeof r);
    for (const OplWrite& w : writes) {
        bytes.push_back(static_cast<char>(w.reg));
        bytes.push_back(static_cast<char>(w.value));
    }
    return bytes;
}

}  // namespace

SearchRenderer::SearchRenderer() = default;
SearchRenderer::~SearchRenderer() = default;

bool SearchRenderer::start(const std::string& name, std::string* error) {
    if (!createOplEmulator(name, kOplNativeRateHz)) {
        *error = "unknown emulator '" + name + "' (nuked, mame or woody)";
        return false;
    }
    emulator = name;
    if (oplEmulatorOf(emulator) == kDefaultEmulator) {
        stepped = std::make_unique<SteppedRender>();
        return true;
    }
    worker = std::make_unique<WorkerProcess>();
    // The worker's own chip for the renders in steps.
    auto chip = std::make_shared<SteppedRender>();
    return worker->start(
        [name, chip](const std::string& request) {
            RenderRequest r;
            std::memcpy(&r, request.data(), sizeof r);
            std::vector<OplWrite> writes;
            for (size_t at = sizeof r; at + 1 < request.size(); at += 2)
                writes.push_back({static_cast<uint8_t>(request[at]), static_cast<uint8_t>(request[at + 1])});
            EffectSound sound;
            sound.rateHz = r.rateHz;
            if (r.kind == kWhole)
                renderWrites(writes, name, r.rateHz, r.seconds, &sound);
            else if (r.kind == kExtend || chip->begin(writes, name, r.rateHz))
                sound.samples = chip->until(r.seconds);
            return soundBytes(sound);
        },
        error);
}

bool SearchRenderer::render(const std::vector<OplWrite>& writes, int rateHz, double seconds, EffectSound* sound) {
    if (!worker) return renderWrites(writes, emulator, rateHz, seconds, sound);
    std::string bytes;
    if (!worker->call(requestBytes(kWhole, writes, rateHz, seconds), &bytes)) return false;
    soundFromBytes(bytes, sound);
    return true;
}

bool SearchRenderer::begin(const std::vector<OplWrite>& writes, int rateHz, double seconds, EffectSound* sound) {
    *sound = EffectSound{};
    sound->rateHz = rateHz;
    if (!worker) {
        if (!stepped->begin(writes, emulator, rateHz)) return false;
        appendSamples(sound, stepped->until(seconds));
        return true;
    }
    std::string bytes;
    if (!worker->call(requestBytes(kBegin, writes, rateHz, seconds), &bytes)) return false;
    EffectSound part;
    soundFromBytes(bytes, &part);
    appendSamples(sound, part.samples);
    return true;
}

bool SearchRenderer::extend(double seconds, EffectSound* sound) {
    if (!worker) {
        appendSamples(sound, stepped->until(seconds));
        return true;
    }
    std::string bytes;
    if (!worker->call(requestBytes(kExtend, {}, sound->rateHz, seconds), &bytes)) return false;
    EffectSound part;
    soundFromBytes(bytes, &part);
    appendSamples(sound, part.samples);
    return true;
}

std::string noSoundMessage(int effect, int channel, const std::vector<OplWrite>& writes) {
    std::string why;
    if (writes.empty() && (channel < 0 || channel > 8))
        why = "its channel " + std::to_string(channel) + " is not one of the chip's channels 0 to 8";
    else
        why = whyWritesAreSilent(writes);
    if (why.empty()) why = "it is too quiet to be heard";
    return "effect " + std::to_string(effect) + " plays nothing: " + why;
}
