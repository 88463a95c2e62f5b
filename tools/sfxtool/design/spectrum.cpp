// The windowing of spectrum.h, whichever FFT library transforms.
#include "tools/sfxtool/design/spectrum.h"

#include <cmath>
#include <numbers>

ShortTimeSpectrum::ShortTimeSpectrum(int window)
    : size(window),
      plan(fourierPlan(window)),
      taper(static_cast<size_t>(window)),
      in(static_cast<size_t>(window)),
      spectrum(static_cast<size_t>(window / 2 + 1)) {
    for (int i = 0; i < window; ++i) taper[i] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / window);
}

void ShortTimeSpectrum::power(const std::vector<float>& samples, long first, std::vector<double>* out) {
    const long count = static_cast<long>(samples.size());
    double weighted = 0, weights = 0;
    for (int i = 0; i < size; ++i) {
        long at = first + i;
        in[i] = at >= 0 && at < count ? samples[static_cast<size_t>(at)] : 0.0;
        weighted += taper[i] * in[i];
        weights += taper[i];
    }
    // A steady offset is not heard (the chip's output carries one with
    // feedback); taken away, it does not leak into the lowest bins.
    const double offset = weighted / weights;
    for (int i = 0; i < size; ++i) in[i] = taper[i] * (in[i] - offset);
    runFourierPlan(plan.get(), in.data(), spectrum.data());
    out->resize(spectrum.size());
    for (size_t i = 0; i < spectrum.size(); ++i) (*out)[i] = std::norm(spectrum[i]);
}
