// The one rounding rule of the program: to the nearest integer, halves to
// the even neighbour. Quotients and products are formed in double precision
// from single-precision constants before they are rounded.
#pragma once

#include <cmath>
#include <cstdint>

// The floating-point environment is never changed, so nearbyint rounds to
// the nearest with ties to even.
inline double roundHalfEven(double v) { return std::nearbyint(v); }

// A rounded value held as a signed 16-bit integer; values beyond the range
// are limited to it rather than wrapped.
inline int16_t roundToInt16(double v) {
    double r = roundHalfEven(v);
    if (!(r >= -32768.0)) return r != r ? 0 : -32768;
    if (r > 32767.0) return 32767;
    return static_cast<int16_t>(r);
}
