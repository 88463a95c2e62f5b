// The spectrogram's numbers (plot_numbers.h), on its own: it is the one
// picture that needs the short-time spectrum.
#include <algorithm>
#include <cmath>

#include "tools/sfxtool/picture/plot_numbers.h"

namespace {

// The power of each row from one FFT's bins: on the linear axis a row is a
// bin; on the logarithmic one see logFrequencySpectrogramDb.
void rowsOf(const std::vector<double>& power, double binHz, bool logRows, int rows, double* out) {
    const int bins = static_cast<int>(power.size());
    if (!logRows) {
        for (int r = 0; r < rows; ++r) out[r] = power[static_cast<size_t>(r)];
        return;
    }
    const double from = std::log10(kLogAxisLowHz), step = (std::log10(kTopHz) - from) / rows;
    for (int r = 0; r < rows; ++r) {
        const double low = std::pow(10.0, from + r * step) / binHz;
        const double high = std::pow(10.0, from + (r + 1) * step) / binHz;
        const int first = static_cast<int>(std::ceil(low)), last = static_cast<int>(std::floor(high));
        double v = 0;
        if (last >= first) {
            for (int i = first; i <= std::min(last, bins - 1); ++i) v = std::max(v, power[static_cast<size_t>(i)]);
        } else {
            const double at = std::min((low + high) / 2, bins - 1.0);
            const int i = static_cast<int>(std::floor(at));
            const double f = at - i;
            v = power[static_cast<size_t>(i)] * (1 - f) + power[static_cast<size_t>(std::min(i + 1, bins - 1))] * f;
        }
        out[r] = v;
    }
}

SpectrogramDb spectrogramWithRows(const MonoSound& sound, bool logRows) {
    SpectrogramDb s;
    ShortTimeSpectrum stft(kSpectrogramWindow);
    const size_t count = sound.samples.size();
    s.columns = static_cast<int>(std::clamp<size_t>(count / 64, 1, kSpectrogramColumns));
    s.rows =
        logRows ? kLogRows : std::min(stft.bins(), static_cast<int>(kTopHz * kSpectrogramWindow / sound.rateHz) + 1);
    s.db.assign(static_cast<size_t>(s.columns) * s.rows, kSpectrogramFloorDb);
    std::vector<double> power;
    double loudest = 0;
    std::vector<double> all(s.db.size(), 0.0);
    for (int c = 0; c < s.columns; ++c) {
        long centre = static_cast<long>((c + 0.5) * static_cast<double>(count) / s.columns);
        stft.power(sound.samples, centre - kSpectrogramWindow / 2, &power);
        rowsOf(power, stft.binHz(1, sound.rateHz), logRows, s.rows, &all[static_cast<size_t>(c) * s.rows]);
        for (int r = 0; r < s.rows; ++r) loudest = std::max(loudest, all[static_cast<size_t>(c) * s.rows + r]);
    }
    for (size_t i = 0; i < all.size() && loudest > 0; ++i)
        s.db[i] = std::max(kSpectrogramFloorDb, 10 * std::log10(std::max(all[i], 1e-30) / loudest));
    return s;
}

}  // namespace

SpectrogramDb spectrogramDb(const MonoSound& sound) { return spectrogramWithRows(sound, false); }

SpectrogramDb logFrequencySpectrogramDb(const MonoSound& sound) { return spectrogramWithRows(sound, true); }
