#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "opl/output_stage.h"

// The card's output coupling against what an RC high-pass of its corner
// does: a step decays with the time constant RC, a tone above the corner
// passes, a tone at the corner is 3 dB down.
namespace {

constexpr int kRate = 49716;

// The peak of the output over the last half of a sine of the given
// frequency and amplitude, run for the given seconds.
double passedPeak(double hz, double amplitude, double seconds) {
    OutputCoupling stage = outputCouplingAt(kRate);
    int frames = static_cast<int>(seconds * kRate);
    double peak = 0;
    for (int i = 0; i < frames; ++i) {
        auto in = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * std::numbers::pi * hz * i / kRate)));
        int16_t out = coupleSample(stage, in);
        if (i > frames / 2) peak = std::max(peak, std::fabs(static_cast<double>(out)));
    }
    return peak;
}

}  // namespace

TEST(OutputStage, AStandingLevelDecaysWithTheTimeConstantOfTheCorner) {
    const double rc = 1.0 / (2 * std::numbers::pi * kOutputCouplingHz);
    for (int16_t level : {int16_t{8283}, int16_t{2826}, int16_t{-24}, int16_t{-32768}}) {
        SCOPED_TRACE(level);
        OutputCoupling stage = outputCouplingAt(kRate);
        // The step passes whole: the stage adds no click of its own.
        EXPECT_NEAR(coupleSample(stage, level), level, std::abs(level) * 1e-3 + 1);
        int belowHearing = -1;
        for (int i = 1; i < kRate; ++i) {
            int16_t out = coupleSample(stage, level);
            double t = static_cast<double>(i) / kRate;
            EXPECT_NEAR(out, level * std::exp(-t / rc), std::abs(level) * 1e-3 + 1) << i;
            if (belowHearing < 0 && std::abs(out) <= 8) belowHearing = i;
        }
        ASSERT_GE(belowHearing, 0);
        // Below hearing after RC * ln(level / 8), and nothing left at the
        // end of a second.
        double expected = std::abs(level) <= 8 ? 0.0 : rc * std::log(std::abs(level) / 8.5);
        EXPECT_NEAR(static_cast<double>(belowHearing) / kRate, expected, 0.002);
        EXPECT_TRUE(couplingDischarged(stage));
        EXPECT_EQ(coupleSample(stage, level), 0);
    }
}

TEST(OutputStage, TonesPassAndTheCornerIsThreeDecibelsDown) {
    EXPECT_NEAR(passedPeak(583.0, 10000, 0.5), 10000, 10);  // the default effect
    EXPECT_NEAR(passedPeak(50.0, 10000, 1.0), 10000 / std::sqrt(1 + 0.01), 20);
    EXPECT_NEAR(passedPeak(kOutputCouplingHz, 10000, 4.0), 10000 / std::numbers::sqrt2, 60);
    EXPECT_NEAR(passedPeak(1.0, 10000, 8.0), 10000 / std::sqrt(1 + 25.0), 60);
}

TEST(OutputStage, ALeapAcrossTheWholeRangeIsClippedNotWrapped) {
    OutputCoupling stage = outputCouplingAt(kRate);
    for (int i = 0; i < kRate; ++i) coupleSample(stage, 32767);  // charged to the top
    coupleSample(stage, 32767);
    EXPECT_EQ(coupleSample(stage, -32768), -32768);
    OutputCoupling fresh = outputCouplingAt(kRate);
    std::vector<int16_t> zeros(100, 0), out(100, 1);
    coupleSamples(fresh, zeros.data(), out.data(), out.size());
    EXPECT_EQ(out, zeros);
}
