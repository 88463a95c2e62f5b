// spectrum.h's transform through FFTW: one plan for each size, made once,
// shared by every analysis of that size and given back at exit.
#include <fftw3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

#include "tools/sfxtool/design/spectrum.h"

// FFTW ends the process (abort) when its allocator finds no memory: it
// calls this function, which it exports and calls through the dynamic
// linker, so the program's own takes its place. A failed allocation
// becomes std::bad_alloc, which the command takes as any other lack of
// memory (fewer jobs at once, or one line); any other failed assertion ends
// the process as FFTW's own does.
extern "C" void fftw_assertion_failed(const char* condition, int line, const char* file) {
    if (file != nullptr && std::strstr(file, "alloc.c") != nullptr) throw std::bad_alloc();
    std::fprintf(stderr, "fftw: %s:%d: assertion failed: %s\n", file ? file : "?", line, condition ? condition : "?");
    std::abort();
}

namespace {
// FFTW's planner is not thread-safe; executing a plan on other arrays is.
std::mutex plannerLock;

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

// The plans are the cache's: a ShortTimeSpectrum gives none back.
FourierPlan fourierPlan(int size) {
    return FourierPlan(planFor(size), [](void*) {});
}

void runFourierPlan(void* plan, const double* in, std::complex<double>* out) {
    // FFTW's new-array execute does not write its input.
    fftw_execute_dft_r2c(static_cast<fftw_plan>(plan), const_cast<double*>(in), reinterpret_cast<fftw_complex*>(out));
}
