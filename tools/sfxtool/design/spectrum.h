// Short-time spectra of a sound: a Hann window of a fixed number of
// samples, the power of each frequency bin. The transform itself is the FFT
// library's: FFTW for sfxtool (spectrum_fftw.cpp), KISS FFT for the web
// page, which cannot link FFTW (tools/sfxtool/web/spectrum_kissfft.cpp).
#pragma once

#include <complex>
#include <cstddef>
#include <memory>
#include <vector>

// A sound as the analyses take it: mono samples at full scale +-1.
struct MonoSound {
    int rateHz = 0;
    std::vector<float> samples;
};

// The FFT library's side: a plan of the real-to-complex transform of size
// samples, and its run from size samples into size / 2 + 1 bins. A plan is
// run by one thread at a time (each ShortTimeSpectrum makes its own).
using FourierPlan = std::unique_ptr<void, void (*)(void*)>;
FourierPlan fourierPlan(int size);
void runFourierPlan(void* plan, const double* in, std::complex<double>* out);

class ShortTimeSpectrum {
public:
    // window samples per frame: an even number (KISS FFT's real transform
    // takes no other; FFTW takes any).
    explicit ShortTimeSpectrum(int window);
    int window() const { return size; }
    int bins() const { return size / 2 + 1; }
    // The frequency of bin i at the given sample rate.
    double binHz(int i, int rateHz) const { return static_cast<double>(i) * rateHz / size; }
    // The power of each bin of the window of samples that starts at first
    // (samples before 0 or past the end count as silence), less the
    // window's mean. Safe to call on
    // several threads, each with its own ShortTimeSpectrum.
    void power(const std::vector<float>& samples, long first, std::vector<double>* out);

private:
    int size;
    FourierPlan plan;
    std::vector<double> taper, in;
    std::vector<std::complex<double>> spectrum;
};

// RMS level of each block of `block` samples (the last block may be shorter).
std::vector<double> blockLevels(const std::vector<float>& samples, int block);

// The RMS level of the chip's loudest note: one operator at full level, a
// sine peaking at 4085 of 32768 (-18.1 dBFS), whose 10 ms frames hold
// -21.1 dBFS. Nuked OPL3, MAME and Woody agree within 0.05 dB.
constexpr double kChipFullLevelRms = 4085.0 / 32768.0 / 1.4142135623730951;

// The loudest 10 ms frame of a sound (its RMS about its mean, as the
// distance of match takes a frame) against the chip's loudest note, in dB;
// -120 for silence. Where a match's result should stand, since the
// recording is compared as if its loudest moment were that note.
double loudestFrameDb(const MonoSound& sound);

// 20 log10 of a level, and never below floorDb.
double decibels(double level, double floorDb);
