#include "tools/sfxtool/design/features.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
constexpr double kBlockSeconds = 0.005;
constexpr double kLengthDb = 50;
constexpr double kLoudDb = 20;
constexpr double kAttackDb = 3;
constexpr int kWindow = 2048;  // 41 ms at the chip's rate
constexpr double kPitchLowHz = 30, kPitchHighHz = 10000;
constexpr double kPeakDb = 15;
constexpr double kCentroidHighHz = 16000;
constexpr double kFlatLowHz = 50, kFlatHighHz = 10000;
// Power below this (a bin holding less than the chip's last bit) counts as
// this, so that a silent bin does not send the geometric mean to 0.
constexpr double kPowerFloor = 1e-12;
}  // namespace

const char* const kFeatureNames[kFeatureCount] = {"length_ms",   "pitch_hz", "attack_ms",
                                                  "centroid_hz", "flatness", "brightnessMove_oct"};

double featureValue(const SoundFeatures& f, int i) {
    switch (i) {
    case 0: return f.lengthMs;
    case 1: return f.pitchHz;
    case 2: return f.attackMs;
    case 3: return f.centroidHz;
    case 4: return f.flatness;
    default: return f.brightnessMove_oct;
    }
}

double pitchOfSpectrum(const std::vector<double>& power, double binHz) {
    const int bins = static_cast<int>(power.size());
    if (bins < 8) return 0;
    auto bin = [&](double hz) { return std::clamp(static_cast<int>(std::lround(hz / binHz)), 1, bins - 4); };
    // The lowest peak within kPeakDb of the strongest: for a harmonic sound
    // its fundamental, for an FM spectrum its lowest strong partial.
    const int low = bin(kPitchLowHz), high = bin(kPitchHighHz);
    if (high <= low) return 0;
    int strongest = low;
    for (int i = low; i <= high; ++i)
        if (power[i] > power[strongest]) strongest = i;
    if (power[strongest] <= 0) return 0;
    const double threshold = power[strongest] * std::pow(10.0, -kPeakDb / 10);
    auto narrowPeak = [&](int i) {
        // A partial stands 6 dB above the bins three away (the window's
        // main lobe is two bins wide, a little more under a fast envelope);
        // a broad hump, such as the slow swing of the chip's offset under
        // the envelope, does not.
        return power[i] >= power[i - 1] && power[i] >= power[i + 1] && power[i] >= 4 * power[i - 3] &&
               power[i] >= 4 * power[i + 3];
    };
    int best = strongest;
    for (int i = std::max(low, 3); i < strongest; ++i)
        if (power[i] >= threshold && narrowPeak(i)) {
            best = i;
            break;
        }
    // The peak between bins, from a parabola through the log powers.
    double offset = 0;
    if (power[best - 1] > 0 && power[best + 1] > 0) {
        double a = std::log(power[best - 1]), b = std::log(power[best]), c = std::log(power[best + 1]);
        double d = a - 2 * b + c;
        if (d < 0) offset = std::clamp(0.5 * (a - c) / d, -0.5, 0.5);
    }
    return (best + offset) * binHz;
}

SoundFeatures measureFeatures(const MonoSound& sound) {
    SoundFeatures f;
    const int rate = sound.rateHz;
    const int block = std::max(1, static_cast<int>(std::lround(rate * kBlockSeconds)));
    std::vector<double> levels = blockLevels(sound.samples, block);
    if (levels.empty()) return f;
    const double peak = *std::max_element(levels.begin(), levels.end());
    if (peak <= 0) return f;
    const double blockMs = 1000.0 * block / rate;
    auto within = [&](double level, double db) { return level >= peak * std::pow(10.0, -db / 20); };
    for (size_t b = 0; b < levels.size(); ++b)
        if (within(levels[b], kLengthDb)) f.lengthMs = (b + 1) * blockMs;
    for (size_t b = 0; b < levels.size(); ++b)
        if (within(levels[b], kAttackDb)) {
            f.attackMs = b * blockMs;
            break;
        }

    // The loud part: frames centred on a block within kLoudDb of the peak.
    ShortTimeSpectrum stft(kWindow);
    const int hop = kWindow / 4;
    std::vector<double> power, sumPower(stft.bins(), 0.0), sumMagnitude(stft.bins(), 0.0);
    double flatnessSum = 0;
    int frames = 0;
    // Each loud frame's magnitude and magnitude-weighted frequency, up to
    // the centroid's upper edge, for how the brightness moves.
    std::vector<double> frameWeight, frameMoment;
    auto bin = [&](double hz) {
        return std::clamp(static_cast<int>(std::lround(hz * kWindow / rate)), 1, stft.bins() - 1);
    };
    const int flatLow = bin(kFlatLowHz), flatHigh = bin(kFlatHighHz);
    for (long centre = 0; centre < static_cast<long>(sound.samples.size()); centre += hop) {
        if (!within(levels[static_cast<size_t>(centre / block)], kLoudDb)) continue;
        stft.power(sound.samples, centre - kWindow / 2, &power);
        double logSum = 0, sum = 0;
        for (int i = flatLow; i <= flatHigh; ++i) {
            double p = std::max(power[i], kPowerFloor);
            logSum += std::log(p);
            sum += p;
        }
        const int n = flatHigh - flatLow + 1;
        flatnessSum += std::exp(logSum / n) / (sum / n);
        double weight = 0, moment = 0;
        for (int i = 0; i < stft.bins(); ++i) {
            sumPower[i] += power[i];
            const double magnitude = std::sqrt(power[i]);
            sumMagnitude[i] += magnitude;
            if (i >= 1 && i <= bin(kCentroidHighHz)) {
                weight += magnitude;
                moment += stft.binHz(i, rate) * magnitude;
            }
        }
        frameWeight.push_back(weight);
        frameMoment.push_back(moment);
        ++frames;
    }
    if (frames == 0) return f;
    f.flatness = flatnessSum / frames;

    f.pitchHz = pitchOfSpectrum(sumPower, static_cast<double>(rate) / kWindow);

    double weighted = 0, total = 0;
    for (int i = 1; i <= bin(kCentroidHighHz); ++i) {
        weighted += stft.binHz(i, rate) * sumMagnitude[i];
        total += sumMagnitude[i];
    }
    f.centroidHz = total > 0 ? weighted / total : 0;

    const size_t third = (frameWeight.size() + 2) / 3;
    if (frameWeight.size() >= 3) {
        double w0 = 0, m0 = 0, w1 = 0, m1 = 0;
        for (size_t i = 0; i < third; ++i) {
            w0 += frameWeight[i], m0 += frameMoment[i];
            w1 += frameWeight[frameWeight.size() - 1 - i], m1 += frameMoment[frameWeight.size() - 1 - i];
        }
        if (w0 > 0 && w1 > 0 && m0 > 0 && m1 > 0) f.brightnessMove_oct = std::log2((m1 / w1) / (m0 / w0));
    }
    return f;
}

std::string describeFeatures(const SoundFeatures& f) {
    char move[48] = "";
    if (std::fabs(f.brightnessMove_oct) >= 0.05)
        std::snprintf(move, sizeof move, " %s %.1f octaves", f.brightnessMove_oct < 0 ? "falling" : "rising",
                      std::fabs(f.brightnessMove_oct));
    char text[200];
    std::snprintf(text, sizeof text,
                  "length %.0f ms, pitch %.0f Hz, attack %.0f ms, brightness %.0f Hz%s, noisiness %.3f", f.lengthMs,
                  f.pitchHz, f.attackMs, f.centroidHz, move, f.flatness);
    return text;
}
