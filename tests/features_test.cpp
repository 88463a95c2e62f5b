// The six features of tools/sfxtool/features on sounds whose answers are
// known: sines, white noise, a ramp, silence, a tone that moves from one
// frequency to another.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tools/sfxtool/design/design_random.h"
#include "tools/sfxtool/design/features.h"

namespace {

constexpr int kRate = 49716;

MonoSound sine(double hz, double seconds, double amplitude = 0.1) {
    MonoSound s{kRate, {}};
    for (int i = 0; i < static_cast<int>(seconds * kRate); ++i)
        s.samples.push_back(static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * i / kRate)));
    return s;
}

TEST(Features, ASineHasItsFrequencyAsPitchAndBrightnessAndIsNotNoisy) {
    for (double hz : {80.0, 440.0, 1000.0, 3000.0}) {
        SCOPED_TRACE(hz);
        SoundFeatures f = measureFeatures(sine(hz, 0.5));
        EXPECT_NEAR(f.pitchHz, hz, hz * 0.01);
        EXPECT_NEAR(f.centroidHz, hz, hz * 0.1 + 30);
        EXPECT_LT(f.flatness, 0.01);
        EXPECT_NEAR(f.lengthMs, 500, 5);
        EXPECT_EQ(f.attackMs, 0);
    }
}

TEST(Features, PitchIsTheLowestStrongPartialNotTheStrongest) {
    // A fundamental 6 dB below its second harmonic, as in many FM spectra.
    MonoSound s = sine(500, 0.5, 0.05);
    MonoSound h = sine(1000, 0.5, 0.1);
    for (size_t i = 0; i < s.samples.size(); ++i) s.samples[i] += h.samples[i];
    EXPECT_NEAR(measureFeatures(s).pitchHz, 500, 5);
}

TEST(Features, WhiteNoiseIsFlatAndBright) {
    DesignRandom random(7);
    MonoSound s{kRate, {}};
    for (int i = 0; i < kRate / 2; ++i) s.samples.push_back(static_cast<float>(0.2 * (random.unit() - 0.5)));
    SoundFeatures f = measureFeatures(s);
    // The expected flatness of one frame of white noise is e^-0.577 = 0.56.
    EXPECT_GT(f.flatness, 0.45);
    EXPECT_LT(f.flatness, 0.65);
    // A flat spectrum up to 16 kHz has its centroid in the middle.
    EXPECT_NEAR(f.centroidHz, 8000, 400);
}

TEST(Features, AttackIsWhereTheRampComesWithin3dBOfItsTop) {
    // A linear ramp over 200 ms reaches -3 dB (0.708) at 142 ms.
    MonoSound s = sine(1000, 0.6);
    for (int i = 0; i < kRate / 5; ++i) s.samples[static_cast<size_t>(i)] *= static_cast<float>(i) / (kRate / 5.0f);
    EXPECT_NEAR(measureFeatures(s).attackMs, 142, 6);
}

TEST(Features, LengthEndsWhereTheSoundFalls50dBBelowItsPeak) {
    // 300 ms at full level, then 300 ms at -60 dB: 300 ms long.
    MonoSound s = sine(1000, 0.6);
    for (size_t i = kRate * 3 / 10; i < s.samples.size(); ++i) s.samples[i] *= 0.001f;
    EXPECT_NEAR(measureFeatures(s).lengthMs, 300, 6);
    MonoSound silent{kRate, std::vector<float>(kRate, 0.0f)};
    EXPECT_EQ(measureFeatures(silent).lengthMs, 0);
}

TEST(Features, TheBrightnessMoveIsTheOctavesFromTheFirstThirdToTheLast) {
    // 0.6 s of a sine at 500 Hz crossfading into one at 2 kHz: the first
    // third is all 500 Hz, the last all 2 kHz, two octaves up.
    MonoSound low = sine(500, 0.6), high = sine(2000, 0.6), rising{kRate, {}}, falling{kRate, {}};
    const size_t n = low.samples.size();
    for (size_t i = 0; i < n; ++i) {
        const float t = std::clamp((static_cast<float>(i) / n - 1.0f / 3) * 3, 0.0f, 1.0f);
        rising.samples.push_back(low.samples[i] * (1 - t) + high.samples[i] * t);
        falling.samples.push_back(high.samples[i] * (1 - t) + low.samples[i] * t);
    }
    EXPECT_NEAR(measureFeatures(rising).brightnessMove_oct, 2, 0.15);
    EXPECT_NEAR(measureFeatures(falling).brightnessMove_oct, -2, 0.15);
    EXPECT_NEAR(measureFeatures(sine(1000, 0.6)).brightnessMove_oct, 0, 0.01);
    EXPECT_EQ(measureFeatures(MonoSound{kRate, std::vector<float>(kRate, 0.0f)}).brightnessMove_oct, 0);
}

}  // namespace
