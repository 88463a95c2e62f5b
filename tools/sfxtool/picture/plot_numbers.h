// The numbers a picture of an effect is drawn from, apart from any drawing:
// sfxtool plot and sheet draw them with PLplot, the web page on a canvas.
#pragma once

#include <vector>

#include "tools/sfxtool/design/spectrum.h"

// The envelope of a render: RMS level of 5 ms blocks in dB of full scale,
// not below kEnvelopeFloorDb.
constexpr double kEnvelopeFloorDb = -90;
constexpr double kEnvelopeBlockMs = 5;
std::vector<double> envelopeDb(const MonoSound& sound);

// The waveform: the least and the largest sample of each of at most
// kWaveColumns columns, at the time of the column's middle; peak is 1.1
// times the largest magnitude (at least 1/32768), the panel's half height.
constexpr int kWaveColumns = 2000;
struct WaveColumns {
    std::vector<double> timeMs, low, high;
    double peak = 0;
};
WaveColumns waveColumns(const MonoSound& sound);

// The spectrogram: columns of the power of a 1024-sample Hann window up to
// kTopHz, centred on equal steps of the sound, in dB below the loudest bin
// of all, not below kSpectrogramFloorDb. db is column-major, columns x rows.
constexpr double kTopHz = 11000;
constexpr int kSpectrogramWindow = 1024;
constexpr int kSpectrogramColumns = 600;
constexpr double kSpectrogramFloorDb = -90;
struct SpectrogramDb {
    int columns = 0, rows = 0;
    std::vector<double> db;
};
SpectrogramDb spectrogramDb(const MonoSound& sound);
// The same with kLogRows rows spaced evenly in log frequency from
// kLogAxisLowHz to kTopHz, as the ear hears pitch: a row narrower than the
// FFT's bins takes the power between the two nearest, a wider one the
// strongest bin it spans.
constexpr double kLogAxisLowHz = 40;
constexpr int kLogRows = 320;
SpectrogramDb logFrequencySpectrogramDb(const MonoSound& sound);
