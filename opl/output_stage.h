// The sound card's output stage: the coupling capacitor between the chip's
// converter and the line out, a one-pole high-pass with its corner at a few
// hertz. It passes every note and takes away a level that stands still. The
// chip's output does stand still after Stop Fx: its writes of 0 reach the
// attenuation before the release rate, and F-number 0 stops the phase, so
// the output freezes at whatever level it had; on the card that level then
// decays to silence as the capacitor charges, and so it does here. The
// step into the frozen level is the chip's own and is heard as on the card.
//
// One function for every chain that wants the card's output: the desktop's
// audio, the web page's worklet and sfxtool wav --ac-coupled.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>

constexpr double kOutputCouplingHz = 5.0;

struct OutputCoupling {
    double keep = 1.0;   // the share of the last output that stays: RC / (RC + dt)
    double lastIn = 0;   // the chip's previous sample
    double lastOut = 0;  // the previous output, unrounded
};

// A stage at rest (no charge on the capacitor) for the given sample rate.
inline OutputCoupling outputCouplingAt(int rateHz, double cornerHz = kOutputCouplingHz) {
    double rc = 1.0 / (2.0 * std::numbers::pi * cornerHz);
    double dt = 1.0 / static_cast<double>(rateHz);
    return {rc / (rc + dt), 0.0, 0.0};
}

// One sample of the chip through the stage: the output the line gives.
inline int16_t coupleSample(OutputCoupling& stage, int16_t chip) {
    double in = chip;
    double out = stage.keep * (stage.lastOut + in - stage.lastIn);
    // A charge far below one step is none (and keeps the arithmetic out of
    // the denormals while the chip rests).
    if (std::fabs(out) < 1e-3) out = 0.0;
    stage.lastIn = in;
    stage.lastOut = out;
    return static_cast<int16_t>(std::clamp<long>(std::lround(out), -32768, 32767));
}

inline void coupleSamples(OutputCoupling& stage, const int16_t* chip, int16_t* line, size_t count) {
    for (size_t i = 0; i < count; ++i) line[i] = coupleSample(stage, chip[i]);
}

// Whether the stage gives silence as long as its input stays at that
// sample: no charge is left on it.
inline bool couplingDischarged(const OutputCoupling& stage) { return std::fabs(stage.lastOut) < 0.5; }
