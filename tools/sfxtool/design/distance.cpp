#include "tools/sfxtool/design/distance.h"

#include <algorithm>
#include <cmath>

#include "tools/sfxtool/design/features.h"

namespace {
double melOf(double hz) { return 2595.0 * std::log10(1.0 + hz / 700.0); }
double hzOfMel(double mel) { return 700.0 * (std::pow(10.0, mel / 2595.0) - 1.0); }

// About 41 ms at any rate: 2048 samples at the chip's 49716 Hz.
int windowFor(int rateHz) {
    int w = 256;
    while (w * 2 <= rateHz / 20) w *= 2;
    return w * 2;
}
constexpr double kTiny = 1e-30;
}  // namespace

PrintMaker::PrintMaker(int rate)
    : rateHz(rate), hop(std::max(1, static_cast<int>(std::lround(rate * kPrintHop_s)))), stft(windowFor(rate)) {
    // Triangular filters evenly spaced on the mel scale, each spanning its
    // neighbours' centres; bands above the Nyquist frequency stay empty.
    const double low = melOf(kMelLow_hz), high = melOf(kMelHigh_hz);
    std::vector<double> edges;
    for (int i = 0; i < kMelBands + 2; ++i) edges.push_back(hzOfMel(low + (high - low) * i / (kMelBands + 1)));
    for (int b = 0; b < kMelBands; ++b) {
        Filter f{stft.bins(), {}};
        for (int i = 1; i < stft.bins(); ++i) {
            double hz = stft.binHz(i, rate);
            double w = 0;
            if (hz > edges[b] && hz <= edges[b + 1]) w = (hz - edges[b]) / (edges[b + 1] - edges[b]);
            if (hz > edges[b + 1] && hz < edges[b + 2]) w = (edges[b + 2] - hz) / (edges[b + 2] - edges[b + 1]);
            if (w <= 0) continue;
            if (f.first == stft.bins()) f.first = i;
            f.weights.resize(static_cast<size_t>(i - f.first + 1), 0.0);
            f.weights.back() = w;
        }
        filters.push_back(std::move(f));
    }
}

int PrintMaker::framesFor(size_t samples) const {
    return static_cast<int>((samples + static_cast<size_t>(hop) - 1) / static_cast<size_t>(hop));
}

SoundPrint PrintMaker::print(const std::vector<float>& samples, int frames) {
    SoundPrint p;
    p.frames = frames > 0 ? frames : framesFor(samples.size());
    p.mel.assign(static_cast<size_t>(p.frames) * kMelBands, 0.0f);
    p.envelope.assign(static_cast<size_t>(p.frames), 0.0f);
    std::vector<double> mel(p.mel.size()), level(p.envelope.size()), sum(static_cast<size_t>(stft.bins()), 0.0);
    const long half = stft.window() / 2;
    for (int t = 0; t < p.frames; ++t) {
        const long centre = static_cast<long>(t) * hop;
        stft.power(samples, centre - half, &power);
        for (size_t i = 0; i < power.size(); ++i) sum[i] += power[i];
        for (int b = 0; b < kMelBands; ++b) {
            const Filter& f = filters[static_cast<size_t>(b)];
            double e = 0;
            for (size_t i = 0; i < f.weights.size(); ++i) e += f.weights[i] * power[static_cast<size_t>(f.first) + i];
            mel[static_cast<size_t>(t) * kMelBands + b] = e;
        }
        double sum = 0;
        long n = 0;
        for (long i = centre - hop / 2; i < centre + hop - hop / 2; ++i, ++n)
            if (i >= 0 && i < static_cast<long>(samples.size())) sum += double(samples[size_t(i)]) * samples[size_t(i)];
        level[static_cast<size_t>(t)] = sum / static_cast<double>(std::max(1L, n));
    }
    p.pitch_hz = pitchOfSpectrum(sum, stft.binHz(1, rateHz));
    const double loudestBand = std::max(kTiny, *std::max_element(mel.begin(), mel.end()));
    const double loudestLevel = std::max(kTiny, *std::max_element(level.begin(), level.end()));
    for (size_t i = 0; i < mel.size(); ++i)
        p.mel[i] = static_cast<float>(std::max(kPrintFloorDb, 10 * std::log10(std::max(kTiny, mel[i] / loudestBand))));
    for (size_t i = 0; i < level.size(); ++i)
        p.envelope[i] =
            static_cast<float>(std::max(kPrintFloorDb, 10 * std::log10(std::max(kTiny, level[i] / loudestLevel))));
    return p;
}

double soundDistance(const SoundPrint& target, const SoundPrint& candidate, int frames) {
    const int count = frames > 0 ? std::min(frames, target.frames) : target.frames;
    if (count == 0) return 0;
    double melSum = 0, envelopeSum = 0;
    const float floor = static_cast<float>(kPrintFloorDb);
    for (int t = 0; t < count; ++t) {
        const bool has = t < candidate.frames;
        const size_t at = static_cast<size_t>(t) * kMelBands;
        for (int b = 0; b < kMelBands; ++b)
            melSum += std::fabs(target.mel[at + b] - (has ? candidate.mel[at + b] : floor));
        envelopeSum += std::fabs(target.envelope[size_t(t)] - (has ? candidate.envelope[size_t(t)] : floor));
    }
    double pitch = 0;
    if (target.tonal && target.pitch_hz > 0)
        pitch = candidate.pitch_hz > 0
                    ? std::min(12.0, std::fabs(12 * std::log2(candidate.pitch_hz / target.pitch_hz))) * kPerSemitoneDb
                    : 12 * kPerSemitoneDb;
    return 0.5 * melSum / (static_cast<double>(count) * kMelBands) + 0.5 * envelopeSum / count + pitch;
}

MonoSound trimmedRecording(const MonoSound& recording) {
    MonoSound out;
    out.rateHz = recording.rateHz;
    const int block = std::max(1, static_cast<int>(std::lround(recording.rateHz * kPrintHop_s)));
    std::vector<double> levels = blockLevels(recording.samples, block);
    if (levels.empty()) return out;
    const double peak = *std::max_element(levels.begin(), levels.end());
    if (peak <= 0) return out;
    size_t first = levels.size(), last = 0;
    for (size_t b = 0; b < levels.size(); ++b) {
        if (first == levels.size() && levels[b] >= peak * 0.01) first = b;
        if (levels[b] >= peak * 0.001) last = b;
    }
    const size_t from = first * static_cast<size_t>(block);
    const size_t to = std::min(recording.samples.size(),
                               (last + 1) * static_cast<size_t>(block) + static_cast<size_t>(0.2 * recording.rateHz));
    out.samples.assign(recording.samples.begin() + static_cast<long>(from),
                       recording.samples.begin() + static_cast<long>(to));
    return out;
}
