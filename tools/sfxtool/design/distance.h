// How far apart two sounds are to the ear: log-mel spectra over time and
// the amplitude envelope, compared frame by frame in dB against one
// reference. The level of a recording says nothing about the effect that
// would match it, so the recording is taken as if its loudest moment were
// the chip's loudest note; the effect is compared at the level it has, so
// that what is found plays at the level of a recording made for it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tools/sfxtool/design/spectrum.h"

constexpr int kMelBands = 40;
constexpr double kMelLowHz = 50, kMelHighHz = 11000;
constexpr double kPrintHopSeconds = 0.010;  // one frame every 10 ms
// The floor of a print, in dB against its references: the chip's own
// range, as a render is silent once no sample is above 2 of 32768, some
// 66 dB below the chip's loudest note (its resting output and the last
// steps of a release lie there).
constexpr double kPrintFloorDb = -66;

// A candidate whose loudest frame lies within this of its target's is
// compared as if it were at the target's level: a difference of level that
// small is no other effect (a note of two operators is a little louder than
// one alone). Beyond it, the rest of the difference counts in every frame.
constexpr double kLevelSlackDb = 1.0;

// A sound's fingerprint: for each frame the energy of each mel band and
// the frame's RMS level (its steady offset taken away, as the chip's
// resting output carries one), in dB against the print's references
// (floor kPrintFloorDb), and the pitch of the whole (features.h's rule
// on the sum of the frames' spectra).
struct SoundPrint {
    int frames = 0;
    // The frames the distance is a mean over: a target's compared frames
    // are its sound (these) and then the silence after it, whose
    // differences add to the sum without counting in the mean.
    int soundFrames = 0;
    std::vector<float> mel;       // frames x kMelBands
    std::vector<float> envelope;  // frames
    // What 0 dB stands for: the loudest band's energy and the loudest
    // frame's mean square, of the sound itself or of the target it is
    // compared with (moved by up to kLevelSlackDb towards its own level).
    double bandReference = 0, levelReference = 0;
    double pitchHz = 0;
    // Set on a target that is a tone (not noise), whose pitch then counts.
    bool tonal = false;
};
// A recording whose spectral flatness is below this is a tone.
constexpr double kTonalFlatness = 0.02;
// What a semitone of pitch between a tonal target and a candidate adds to
// the distance (the mel bands, some 40 to 90 Hz apart below 1 kHz, hardly
// tell a semitone there), up to an octave.
constexpr double kPerSemitoneDb = 1.0;

// The energies of a sound's frames, as far as they have been worked out:
// each frame's mel bands and mean square, and the power spectrum summed
// over the frames.
struct FrameEnergies {
    int frames = 0;
    std::vector<double> mel, level, spectrum;
};

// Analyses sounds of one sample rate (the mel filters and the FFT are set
// up once). Use one per thread.
class PrintMaker {
public:
    explicit PrintMaker(int rateHz);
    int rate() const { return rateHz; }
    // The print of the first `frames` frames of the sound (frames past its
    // end are silent); frames 0 takes as many as the sound fills. In dB
    // against the references of `against` when given (a candidate against
    // its target), else against the sound's own loudest band and frame.
    SoundPrint print(const std::vector<float>& samples, int frames = 0, const SoundPrint* against = nullptr);
    // The same in steps, for a sound that grows: the frames from
    // e->frames up to `frames`, then the print of all of e's frames.
    // With levelDb, the target's references stand that much lower (an
    // effect whose loudest note is quieter than the chip's loudest sine).
    void addFrames(const std::vector<float>& samples, int frames, FrameEnergies* e);
    SoundPrint printOf(const FrameEnergies& e, const SoundPrint* against = nullptr, double levelDb = 0) const;
    int framesFor(size_t samples) const;
    // The samples the first `frames` frames take in: a frame's window
    // reaches half a window past its centre.
    size_t samplesFor(int frames) const;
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

// The level of the loudest note an effect can make against the chip's
// loudest sine, in dB: wave forms 1 and 3 (half a sine, quarter sines) hold
// half the sine's power, 3 dB less, at the same peak; with both operators
// heard, the louder one's.
double fullLevelDb(int modWaveForm, int carWaveForm, bool bothHeard);

// The absolute difference in dB, half from the mel bands and half from the
// envelope, summed over the frames of the target and divided by its
// soundFrames; a candidate print shorter than the target counts as silent
// where it ends. With frames > 0, the mean over the first frames frames
// only. For a tonal target, kPerSemitoneDb for each semitone between the
// pitches, at most 12.
double soundDistance(const SoundPrint& target, const SoundPrint& candidate, int frames = 0);

// What the frames from..to of a candidate (in e, against the references of
// its print) add to the sum of a distance where the target is silent: each
// frame's difference from the floor, half from the mel bands and half from
// the level, as soundDistance counts it.
double silenceCost(const FrameEnergies& e, int from, int to, const SoundPrint& references);

// The target's print of a recording: its frames against its own loudest,
// with the references a candidate is measured against set so that the
// loudest frame stands for the chip's loudest note (kChipFullLevelRms),
// and soundFrames those of its first soundSamples samples.
SoundPrint targetPrint(PrintMaker& maker, const std::vector<float>& samples, size_t soundSamples);

// What of a recording is compared: its sound, from its first 10 ms frame
// within 40 dB of its loudest to its last one within 60 dB, but at most
// kMostComparedSeconds of it; then, unless it was cut there, kSilenceAfterSeconds
// of what follows (the recording's own, silence past its end), where an
// effect that still sounds is further from it.
constexpr double kMostComparedSeconds = 10.0;
constexpr double kSilenceAfterSeconds = 0.5;
struct ComparedRecording {
    MonoSound sound;          // the sound, then the part after it
    size_t soundSamples = 0;  // of them, the sound
    double soundSeconds = 0;  // how long the recording sounds in all
    bool cut = false;         // longer than kMostComparedSeconds
};
ComparedRecording comparedPart(const MonoSound& recording);

// The same read from a sound file without holding the whole of it: the
// file is read twice, in pieces, first for the level of each frame and
// then for the compared part alone. *heldSamples (when given) receives the
// most samples held at once. False and *error when the file cannot be read.
bool readComparedPart(const std::string& path, ComparedRecording* out, int* rateHz, std::string* error,
                      size_t* heldSamples = nullptr);
