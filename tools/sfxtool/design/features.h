// Five measured features of a sound, by which the generator's categories
// are documented and told apart.
#pragma once

#include <string>
#include <vector>

#include "tools/sfxtool/design/spectrum.h"

struct SoundFeatures {
    // From the start to the end of the last 5 ms block within 50 dB of the
    // loudest block.
    double lengthMs = 0;
    // Pitch: the lowest peak of the power spectrum of the loud part (the
    // blocks within 20 dB of the loudest) that is within 15 dB of its
    // strongest peak, 30 Hz to 10 kHz.
    double pitchHz = 0;
    // From the start to the first block within 3 dB of the loudest.
    double attackMs = 0;
    // Brightness: the spectral centroid of the loud part's magnitude
    // spectrum, up to 16 kHz.
    double centroidHz = 0;
    // Noisiness: the spectral flatness (geometric over arithmetic mean of
    // the power, 50 Hz to 10 kHz) of each frame of the loud part, averaged;
    // near 0 for a pure tone, about 0.5 for white noise.
    double flatness = 0;
    // How the brightness moves: log2 of the spectral centroid of the loud
    // part's last third of frames over that of its first third, in
    // octaves; below 0 it falls (a laser), above 0 it rises (a swell).
    double brightnessMove_oct = 0;
};

constexpr int kFeatureCount = 6;
extern const char* const kFeatureNames[kFeatureCount];  // "length_ms", ...
double featureValue(const SoundFeatures& f, int i);

// The features of a sound that starts at its first sample; all 0 for a
// silent one.
SoundFeatures measureFeatures(const MonoSound& sound);

// The pitch rule above on a power spectrum (bins binHz apart): 0 when it
// holds nothing.
double pitchOfSpectrum(const std::vector<double>& power, double binHz);

// "length 180 ms, pitch 1405 Hz, attack 0 ms, brightness 2950 Hz falling 1.2 octaves, noisiness 0.004"
std::string describeFeatures(const SoundFeatures& f);
