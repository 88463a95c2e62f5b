// How far apart two sounds are to the ear: log-mel spectra over time and
// the amplitude envelope, both in dB below each sound's own loudest frame,
// compared frame by frame. The level of a recording says nothing about the
// effect that would match it, so each sound is measured against itself.
#pragma once

#include <vector>

#include "tools/sfxtool/design/spectrum.h"

constexpr int kMelBands = 40;
constexpr double kMelLow_hz = 50, kMelHigh_hz = 11000;
constexpr double kPrintHop_s = 0.010;  // one frame every 10 ms
constexpr double kPrintFloorDb = -80;

// A sound's fingerprint: for each frame the energy of each mel band and
// the frame's RMS level, in dB below the loudest (floor -80 dB), and the
// pitch of the whole (features.h's rule on the sum of the frames' spectra).
struct SoundPrint {
    int frames = 0;
    std::vector<float> mel;       // frames x kMelBands
    std::vector<float> envelope;  // frames
    double pitch_hz = 0;
    // Set on a target that is a tone (not noise), whose pitch then counts.
    bool tonal = false;
};
// A recording whose spectral flatness is below this is a tone.
constexpr double kTonalFlatness = 0.02;
// What a semitone of pitch between a tonal target and a candidate adds to
// the distance (the mel bands, some 40 to 90 Hz apart below 1 kHz, hardly
// tell a semitone there), up to an octave.
constexpr double kPerSemitoneDb = 1.0;

// Analyses sounds of one sample rate (the mel filters and the FFT are set
// up once). Use one per thread.
class PrintMaker {
public:
    explicit PrintMaker(int rateHz);
    int rate() const { return rateHz; }
    // The print of the first `frames` frames of the sound (frames past its
    // end are silent); frames 0 takes as many as the sound fills.
    SoundPrint print(const std::vector<float>& samples, int frames = 0);
    int framesFor(size_t samples) const;
    int hopSamples() const { return hop; }

private:
    int rateHz, hop;
    ShortTimeSpectrum stft;
    struct Filter {
        int first;
        std::vector<double> weights;
    };
    std::vector<Filter> filters;
    std::vector<double> power;
};

// The mean absolute difference in dB, half from the mel bands and half from
// the envelope, over the frames of the target; a candidate print shorter
// than the target counts as silent where it ends. With frames > 0, over the
// first frames frames only. For a tonal target, kPerSemitoneDb for each
// semitone between the pitches, at most 12.
double soundDistance(const SoundPrint& target, const SoundPrint& candidate, int frames = 0);

// The part of a recording that the search compares: from its first frame
// within 40 dB of its loudest to 0.2 s after its last one within 60 dB (as
// far as the recording goes).
MonoSound trimmedRecording(const MonoSound& recording);
