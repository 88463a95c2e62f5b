// The levels of spectrum.h that need no spectrum: builds without FFTW (the
// web page) have these too.
#include <algorithm>
#include <cmath>

#include "tools/sfxtool/design/spectrum.h"

std::vector<double> blockLevels(const std::vector<float>& samples, int block) {
    std::vector<double> levels;
    for (size_t at = 0; at < samples.size(); at += static_cast<size_t>(block)) {
        size_t end = std::min(samples.size(), at + static_cast<size_t>(block));
        double sum = 0;
        for (size_t i = at; i < end; ++i) sum += static_cast<double>(samples[i]) * samples[i];
        levels.push_back(std::sqrt(sum / static_cast<double>(end - at)));
    }
    return levels;
}

double decibels(double level, double floorDb) {
    if (level <= 0) return floorDb;
    return std::max(floorDb, 20 * std::log10(level));
}

double loudestFrameDb(const MonoSound& sound) {
    const long hop = std::max(1L, std::lround(sound.rateHz * 0.010));
    const long count = static_cast<long>(sound.samples.size());
    double loudest = 0;
    // Frame t is centred on sample t x hop, as the distance's frames are.
    for (long centre = 0; centre < count; centre += hop) {
        double total = 0, squares = 0;
        long n = 0;
        for (long i = centre - hop / 2; i < centre + hop - hop / 2; ++i, ++n)
            if (i >= 0 && i < count) {
                const double v = sound.samples[static_cast<size_t>(i)];
                total += v;
                squares += v * v;
            }
        const double m = static_cast<double>(std::max(1L, n));
        loudest = std::max(loudest, squares / m - (total / m) * (total / m));
    }
    if (loudest <= 0) return -120;
    return std::max(-120.0, 10 * std::log10(loudest / (kChipFullLevelRms * kChipFullLevelRms)));
}
