// The random numbers of sfxtool's sound design: a seeded std::mt19937_64,
// whose sequence the C++ standard fixes, with mappings of our own onto
// ranges. The standard library's distributions are not used because their
// results differ between implementations, and the same seed must give the
// same effect everywhere.
#pragma once

#include <cstdint>
#include <random>

class DesignRandom {
public:
    explicit DesignRandom(uint64_t seed) : engine(seed) {}

    // A whole number from lo to hi, both included, each equally likely
    // (draws that would favour the low end are thrown away).
    int between(int lo, int hi) {
        if (hi <= lo) return lo;
        const uint64_t span = static_cast<uint64_t>(hi - lo) + 1;
        // 2^64 mod span: the draws at the top that would make it uneven.
        const uint64_t uneven = (UINT64_MAX % span + 1) % span;
        for (;;) {
            uint64_t x = engine();
            if (uneven == 0 || x < UINT64_MAX - uneven + 1) return lo + static_cast<int>(x % span);
        }
    }
    // A number in [0, 1) from the top 53 bits of one draw.
    double unit() { return static_cast<double>(engine() >> 11) * 0x1.0p-53; }
    bool chance(double p) { return unit() < p; }
    uint64_t next() { return engine(); }

private:
    std::mt19937_64 engine;
};
