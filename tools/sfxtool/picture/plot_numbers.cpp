#include "tools/sfxtool/picture/plot_numbers.h"

#include <algorithm>
#include <cmath>

std::vector<double> envelopeDb(const MonoSound& sound) {
    const int block = std::max(1, static_cast<int>(std::lround(sound.rateHz * kEnvelopeBlockMs / 1000)));
    std::vector<double> db;
    for (double level : blockLevels(sound.samples, block)) db.push_back(decibels(level, kEnvelopeFloorDb));
    return db;
}

WaveColumns waveColumns(const MonoSound& sound) {
    WaveColumns w;
    double peak = 1.0 / 32768;
    for (float s : sound.samples) peak = std::max(peak, static_cast<double>(std::fabs(s)));
    w.peak = peak * 1.1;
    const size_t count = sound.samples.size();
    const size_t columns = std::max<size_t>(1, std::min<size_t>(kWaveColumns, count));
    for (size_t c = 0; c < columns && count > 0; ++c) {
        size_t a = c * count / columns, b = std::max(a + 1, (c + 1) * count / columns);
        auto [lo, hi] = std::minmax_element(sound.samples.begin() + static_cast<long>(a),
                                            sound.samples.begin() + static_cast<long>(b));
        w.timeMs.push_back((a + b) * 0.5 * 1000.0 / sound.rateHz);
        w.high.push_back(*hi);
        w.low.push_back(*lo);
    }
    return w;
}
