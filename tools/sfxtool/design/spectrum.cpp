#include "tools/sfxtool/design/spectrum.h"

#include <fftw3.h>

#include <cmath>
#include <map>
#include <mutex>
#include <numbers>

namespace {
// FFTW's planner is not thread-safe; executing a plan on other arrays is.
std::mutex plannerLock;

// The plans, one for each size, made once and given back at exit.
struct Plans {
    std::map<int, fftw_plan> bySize;
    ~Plans() {
        for (auto& [size, plan] : bySize) fftw_destroy_plan(plan);
        fftw_cleanup();
    }
};

fftw_plan planFor(int size) {
    static Plans plans;
    std::lock_guard<std::mutex> hold(plannerLock);
    auto it = plans.bySize.find(size);
    if (it != plans.bySize.end()) return it->second;
    std::vector<double> in(static_cast<size_t>(size));
    std::vector<std::complex<double>> out(static_cast<size_t>(size / 2 + 1));
    // Unaligned: every caller brings arrays of its own.
    fftw_plan p = fftw_plan_dft_r2c_1d(size, in.data(), reinterpret_cast<fftw_complex*>(out.data()),
                                       FFTW_ESTIMATE | FFTW_UNALIGNED);
    plans.bySize[size] = p;
    return p;
}
}  // namespace

ShortTimeSpectrum::ShortTimeSpectrum(int window)
    : size(window),
      plan(planFor(window)),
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
    fftw_execute_dft_r2c(static_cast<fftw_plan>(plan), in.data(), reinterpret_cast<fftw_complex*>(spectrum.data()));
    out->resize(spectrum.size());
    for (size_t i = 0; i < spectrum.size(); ++i) (*out)[i] = std::norm(spectrum[i]);
}
