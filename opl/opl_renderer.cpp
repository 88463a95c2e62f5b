#include "opl/opl_renderer.h"

#include <algorithm>
#include <cmath>

namespace {
// A died-away note does not end in zeros: the chip's output keeps
// flickering by a step or two at the largest attenuation. Below this it is
// not heard (about -72 dB).
constexpr int16_t kQuietLevel = 8;
}  // namespace

OplRenderer::OplRenderer(std::unique_ptr<OplEmulator> c, int rate)
    : chip(std::move(c)), rateHz(rate), coupling(outputCouplingAt(rate)) {
    chip->reset();
    queued.reserve(1024);
    applying.reserve(1024);
    mono.resize(4096);
    line.resize(4096);
}

void OplRenderer::writeRegister(uint8_t reg, uint8_t value) {
    std::lock_guard<std::mutex> hold(queueLock);
    queued.push_back({reg, value});
}

void OplRenderer::setGains(float left, float right) {
    gainLeft.store(left, std::memory_order_relaxed);
    gainRight.store(right, std::memory_order_relaxed);
}

bool OplRenderer::writesWaiting() const {
    std::lock_guard<std::mutex> hold(queueLock);
    return !queued.empty();
}

bool OplRenderer::atRest() const { return silent.load(std::memory_order_acquire) && !writesWaiting(); }

void OplRenderer::render(int16_t* out, int frames, int channels) {
    {
        std::lock_guard<std::mutex> hold(queueLock);
        applying.swap(queued);
    }
    const uint64_t number = rendered.load(std::memory_order_relaxed) + 1;
    if (!applying.empty()) {
        for (const auto& w : applying) chip->write(w.reg, w.value);
        applying.clear();
        running.store(true, std::memory_order_relaxed);
        quietFrames = 0;
        writesBuffer.store(number, std::memory_order_release);
    }
    if (static_cast<int>(mono.size()) < frames) {
        mono.resize(static_cast<size_t>(frames));
        line.resize(static_cast<size_t>(frames));
    }
    const size_t n = static_cast<size_t>(frames);
    if (running.load(std::memory_order_relaxed)) {
        chip->generate(mono.data(), frames);
    } else {
        // The resting chip holds its last sample.
        std::fill_n(mono.begin(), n, lastChipSample);
    }
    if (onBuffer) onBuffer(mono.data(), frames);
    coupleSamples(coupling, mono.data(), line.data(), n);
    auto belowHearing = [](int16_t s) { return s >= -kQuietLevel && s <= kQuietLevel; };
    bool stoodStill = true;
    if (running.load(std::memory_order_relaxed)) {
        for (size_t i = 0; i < n; ++i) {
            bool still = mono[i] == lastChipSample;
            stoodStill = stoodStill && still;
            lastChipSample = mono[i];
            bool quiet = still || belowHearing(line[i]);
            quietFrames = quiet ? quietFrames + 1 : 0;
        }
        // A second without a sound, or of a chip that stands still, and
        // without a write: the chip rests until the next write.
        if (quietFrames >= rateHz) running.store(false, std::memory_order_relaxed);
    }
    bool nothing = !running.load(std::memory_order_relaxed) && couplingDischarged(coupling);
    silent.store(nothing, std::memory_order_release);
    decaying.store(stoodStill && !std::all_of(line.begin(), line.begin() + frames, belowHearing),
                   std::memory_order_release);
    if (fadeFrames == 0) fadeFrames = fadeAsked.load(std::memory_order_acquire);
    const bool silenced = fadeFrames > 0 && fadeDone >= fadeFrames;
    if (nothing || silenced) {
        std::fill(out, out + n * static_cast<size_t>(channels), int16_t{0});
        if (fadeFrames > 0 && faded.load(std::memory_order_relaxed) == 0)
            faded.store(number, std::memory_order_release);
        rendered.store(number, std::memory_order_release);
        return;
    }

    float gl = gainLeft.load(std::memory_order_relaxed);
    float gr = gainRight.load(std::memory_order_relaxed);
    auto scaled = [](int16_t s, float g) {
        long v = std::lround(static_cast<float>(s) * g);
        return static_cast<int16_t>(std::clamp(v, -32768L, 32767L));
    };
    for (size_t i = 0; i < n; ++i) {
        float fade = 1.0f;
        if (fadeFrames > 0) {
            fade = std::max(0.0f, 1.0f - static_cast<float>(fadeDone) / static_cast<float>(fadeFrames));
            if (fadeDone < fadeFrames) ++fadeDone;
        }
        int16_t left = scaled(line[i], gl * fade);
        int16_t right = scaled(line[i], gr * fade);
        int16_t* frame = out + i * static_cast<size_t>(channels);
        if (channels == 1) {
            frame[0] = static_cast<int16_t>((left + right) / 2);
            continue;
        }
        frame[0] = left;
        frame[1] = right;
        for (int c = 2; c < channels; ++c) frame[c] = 0;
    }
    if (fadeFrames > 0 && fadeDone >= fadeFrames && faded.load(std::memory_order_relaxed) == 0)
        faded.store(number, std::memory_order_release);
    rendered.store(number, std::memory_order_release);
}
