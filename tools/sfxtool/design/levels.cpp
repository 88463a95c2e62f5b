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
