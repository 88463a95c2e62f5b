// The loudness of a sound when libebur128 finds no memory: the lack is said
// as any other is (std::bad_alloc, which a command turns into its line),
// never taken for a silent sound. (Before, `info` under a memory limit
// could print "loudness none (silent)" with status 0.) libebur128's
// functions are stood in for here, passing on to the library's own unless
// a case makes one fail.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <ebur128.h>

#include <cmath>
#include <new>

#include "tools/sfxtool/render/measure.h"

namespace {

enum class Failing { none, init, addFrames, loudness };
Failing failing = Failing::none;

template <class Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" ebur128_state* ebur128_init(unsigned int channels, unsigned long rate, int mode) {
    if (failing == Failing::init) return nullptr;
    return real<ebur128_state* (*)(unsigned int, unsigned long, int)>("ebur128_init")(channels, rate, mode);
}

extern "C" int ebur128_add_frames_short(ebur128_state* st, const short* src, size_t frames) {
    if (failing == Failing::addFrames) return EBUR128_ERROR_NOMEM;
    return real<int (*)(ebur128_state*, const short*, size_t)>("ebur128_add_frames_short")(st, src, frames);
}

extern "C" int ebur128_loudness_global(ebur128_state* st, double* out) {
    if (failing == Failing::loudness) return EBUR128_ERROR_NOMEM;
    return real<int (*)(ebur128_state*, double*)>("ebur128_loudness_global")(st, out);
}

TEST(Loudness, ALackOfMemoryInLibebur128IsSaidAndNeverASilentSound) {
    EffectSound tone;
    tone.rateHz = 49716;
    for (int i = 0; i < tone.rateHz; ++i)
        tone.samples.push_back(static_cast<int16_t>(std::lround(8000 * std::sin(2 * M_PI * 440.0 * i / tone.rateHz))));
    tone.soundFrames = tone.samples.size();
    tone.heard = true;

    failing = Failing::none;
    const double lufs = measureSound(tone).loudnessLufs;
    EXPECT_TRUE(std::isfinite(lufs)) << lufs;
    for (Failing f : {Failing::init, Failing::addFrames, Failing::loudness}) {
        SCOPED_TRACE(static_cast<int>(f));
        failing = f;
        EXPECT_THROW(measureSound(tone), std::bad_alloc);
    }
    failing = Failing::none;
    EXPECT_EQ(measureSound(tone).loudnessLufs, lufs);  // nothing kept of the failures
}
