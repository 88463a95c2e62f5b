// spectrum.h's transform through KISS FFT, for the web page: Debian's
// emscripten cannot link FFTW, and KISS FFT builds from the source of
// Debian's kissfft package (hosts/web/web.cmake) in double precision, as
// FFTW transforms for sfxtool.
#include <kissfft/kiss_fftr.h>

#include <type_traits>

#include "tools/sfxtool/design/spectrum.h"

static_assert(std::is_same_v<kiss_fft_scalar, double>, "KISS FFT is built with kiss_fft_scalar=double");
static_assert(sizeof(kiss_fft_cpx) == sizeof(std::complex<double>), "a bin is a complex double");

// KISS FFT's real transform takes an even size (spectrum.h asks for one).
// Its state holds a scratch array, so each ShortTimeSpectrum has its own.
FourierPlan fourierPlan(int size) {
    return FourierPlan(kiss_fftr_alloc(size, 0, nullptr, nullptr), [](void* plan) { kiss_fftr_free(plan); });
}

void runFourierPlan(void* plan, const double* in, std::complex<double>* out) {
    kiss_fftr(static_cast<kiss_fftr_cfg>(plan), in, reinterpret_cast<kiss_fft_cpx*>(out));
}
