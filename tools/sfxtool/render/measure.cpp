#include "tools/sfxtool/render/measure.h"

#include <cmath>
#include <cstdlib>
#include <ebur128.h>
#include <limits>
#include <new>

namespace {

constexpr double kGatingBlockSeconds = 0.4;

double integratedLoudness(const std::vector<int16_t>& samples, int rateHz) {
    std::vector<int16_t> padded = samples;
    size_t block = static_cast<size_t>(std::ceil(kGatingBlockSeconds * rateHz));
    if (padded.size() < block) padded.resize(block, 0);
    // libebur128 fails only for want of memory with these arguments: that
    // is said as any lack of memory is, never taken for a silent sound.
    ebur128_state* state = ebur128_init(1, static_cast<unsigned long>(rateHz), EBUR128_MODE_I);
    if (state == nullptr) throw std::bad_alloc();
    double lufs = -std::numeric_limits<double>::infinity();
    int status = ebur128_set_channel(state, 0, EBUR128_DUAL_MONO);
    if (status == EBUR128_SUCCESS) status = ebur128_add_frames_short(state, padded.data(), padded.size());
    if (status == EBUR128_SUCCESS) status = ebur128_loudness_global(state, &lufs);
    ebur128_destroy(&state);
    if (status == EBUR128_ERROR_NOMEM) throw std::bad_alloc();
    if (status != EBUR128_SUCCESS) lufs = -std::numeric_limits<double>::infinity();
    return lufs;
}

}  // namespace

SoundMeasures measureSound(const EffectSound& sound) {
    SoundMeasures m;
    if (sound.rateHz <= 0) return m;
    m.lengthSeconds = static_cast<double>(sound.soundFrames) / sound.rateHz;
    size_t hold = static_cast<size_t>(std::lround(kSilenceHoldSeconds * sound.rateHz));
    m.stillSounding = sound.heard && sound.samples.size() - sound.soundFrames < hold;
    for (int16_t s : sound.samples) m.peak = std::max(m.peak, std::abs(static_cast<int>(s)));
    m.peakDbfs = m.peak > 0 ? 20 * std::log10(m.peak / 32767.0) : -std::numeric_limits<double>::infinity();
    m.loudnessLufs = integratedLoudness(sound.samples, sound.rateHz);
    return m;
}
