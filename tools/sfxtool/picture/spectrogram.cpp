// The spectrogram's numbers (plot_numbers.h), on its own: it is the one
// picture that needs the short-time spectrum.
#include <algorithm>
#include <cmath>

#include "tools/sfxtool/picture/plot_numbers.h"

SpectrogramDb spectrogramDb(const MonoSound& sound) {
    SpectrogramDb s;
    ShortTimeSpectrum stft(kSpectrogramWindow);
    const size_t count = sound.samples.size();
    s.columns = static_cast<int>(std::clamp<size_t>(count / 64, 1, kSpectrogramColumns));
    s.rows = std::min(stft.bins(), static_cast<int>(kTopHz * kSpectrogramWindow / sound.rateHz) + 1);
    s.db.assign(static_cast<size_t>(s.columns) * s.rows, kSpectrogramFloorDb);
    std::vector<double> power;
    double loudest = 0;
    std::vector<double> all(s.db.size(), 0.0);
    for (int c = 0; c < s.columns; ++c) {
        long centre = static_cast<long>((c + 0.5) * static_cast<double>(count) / s.columns);
        stft.power(sound.samples, centre - kSpectrogramWindow / 2, &power);
        for (int r = 0; r < s.rows; ++r) {
            all[static_cast<size_t>(c) * s.rows + r] = power[static_cast<size_t>(r)];
            loudest = std::max(loudest, power[static_cast<size_t>(r)]);
        }
    }
    for (size_t i = 0; i < all.size() && loudest > 0; ++i)
        s.db[i] = std::max(kSpectrogramFloorDb, 10 * std::log10(std::max(all[i], 1e-30) / loudest));
    return s;
}
