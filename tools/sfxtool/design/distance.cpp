#include "tools/sfxtool/design/distance.h"

#include <algorithm>
#include <cmath>

#include "host/audio_file.h"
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
    : rateHz(rate), hop(std::max(1, static_cast<int>(std::lround(rate * kPrintHopSeconds)))), stft(windowFor(rate)) {
    // Triangular filters evenly spaced on the mel scale, each spanning its
    // neighbours' centres; bands above the Nyquist frequency stay empty.
    const double low = melOf(kMelLowHz), high = melOf(kMelHighHz);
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

size_t PrintMaker::samplesFor(int frames) const {
    if (frames <= 0) return 0;
    return static_cast<size_t>(frames - 1) * static_cast<size_t>(hop) + static_cast<size_t>(stft.window() / 2 + hop);
}

void PrintMaker::addFrames(const std::vector<float>& samples, int frames, FrameEnergies* e) {
    e->mel.resize(static_cast<size_t>(std::max(frames, e->frames)) * kMelBands, 0.0);
    e->level.resize(static_cast<size_t>(std::max(frames, e->frames)), 0.0);
    e->spectrum.resize(static_cast<size_t>(stft.bins()), 0.0);
    const long half = stft.window() / 2;
    for (int t = e->frames; t < frames; ++t) {
        const long centre = static_cast<long>(t) * hop;
        stft.power(samples, centre - half, &power);
        for (size_t i = 0; i < power.size(); ++i) e->spectrum[i] += power[i];
        for (int b = 0; b < kMelBands; ++b) {
            const Filter& f = filters[static_cast<size_t>(b)];
            double energy = 0;
            for (size_t i = 0; i < f.weights.size(); ++i)
                energy += f.weights[i] * power[static_cast<size_t>(f.first) + i];
            e->mel[static_cast<size_t>(t) * kMelBands + b] = energy;
        }
        // The frame's mean square about its mean: the chip's output rests
        // at an offset of its last bit once a note has ended, which is no
        // sound.
        double total = 0, squares = 0;
        long n = 0;
        for (long i = centre - hop / 2; i < centre + hop - hop / 2; ++i, ++n)
            if (i >= 0 && i < static_cast<long>(samples.size())) {
                const double v = samples[size_t(i)];
                total += v;
                squares += v * v;
            }
        const double count = static_cast<double>(std::max(1L, n));
        e->level[static_cast<size_t>(t)] = std::max(0.0, squares / count - (total / count) * (total / count));
    }
    e->frames = std::max(frames, e->frames);
}

SoundPrint PrintMaker::printOf(const FrameEnergies& e, const SoundPrint* against, double levelDb) const {
    SoundPrint p;
    p.frames = e.frames;
    p.soundFrames = p.frames;
    const size_t melCount = static_cast<size_t>(p.frames) * kMelBands, levels = static_cast<size_t>(p.frames);
    p.pitchHz = e.spectrum.empty() ? 0 : pitchOfSpectrum(e.spectrum, stft.binHz(1, rateHz));
    const double loudestBand = melCount == 0 ? kTiny : *std::max_element(e.mel.begin(), e.mel.begin() + long(melCount));
    const double loudest = levels == 0 ? kTiny : *std::max_element(e.level.begin(), e.level.begin() + long(levels));
    if (against != nullptr) {
        // Within kLevelSlackDb of the target's level is at its level.
        const double lower = std::pow(10.0, levelDb / 10);
        const double db = 10 * std::log10(std::max(kTiny, loudest / (against->levelReference * lower)));
        const double slack = lower * std::pow(10.0, std::clamp(db, -kLevelSlackDb, kLevelSlackDb) / 10);
        p.bandReference = against->bandReference * slack;
        p.levelReference = against->levelReference * slack;
    } else {
        p.bandReference = std::max(kTiny, loudestBand);
        p.levelReference = std::max(kTiny, loudest);
    }
    p.mel.resize(melCount);
    p.envelope.resize(levels);
    for (size_t i = 0; i < melCount; ++i)
        p.mel[i] =
            static_cast<float>(std::max(kPrintFloorDb, 10 * std::log10(std::max(kTiny, e.mel[i] / p.bandReference))));
    for (size_t i = 0; i < levels; ++i)
        p.envelope[i] = static_cast<float>(
            std::max(kPrintFloorDb, 10 * std::log10(std::max(kTiny, e.level[i] / p.levelReference))));
    return p;
}

SoundPrint PrintMaker::print(const std::vector<float>& samples, int frames, const SoundPrint* against) {
    FrameEnergies e;
    addFrames(samples, frames > 0 ? frames : framesFor(samples.size()), &e);
    return printOf(e, against);
}

double fullLevelDb(int modWaveForm, int carWaveForm, bool bothHeard) {
    auto of = [](int w) { return (w & 3) == 1 || (w & 3) == 3 ? -3.0 : 0.0; };
    return bothHeard ? std::max(of(modWaveForm), of(carWaveForm)) : of(carWaveForm);
}

double silenceCost(const FrameEnergies& e, int from, int to, const SoundPrint& references) {
    double sum = 0;
    for (int t = std::max(0, from); t < std::min(to, e.frames); ++t) {
        double mel = 0;
        for (int b = 0; b < kMelBands; ++b)
            mel +=
                std::max(kPrintFloorDb, 10 * std::log10(std::max(kTiny, e.mel[static_cast<size_t>(t) * kMelBands + b] /
                                                                            references.bandReference))) -
                kPrintFloorDb;
        const double level =
            std::max(kPrintFloorDb,
                     10 * std::log10(std::max(kTiny, e.level[static_cast<size_t>(t)] / references.levelReference)));
        sum += 0.5 * mel / kMelBands + 0.5 * (level - kPrintFloorDb);
    }
    return sum;
}

SoundPrint targetPrint(PrintMaker& maker, const std::vector<float>& samples, size_t soundSamples) {
    SoundPrint p = maker.print(samples);
    p.soundFrames = std::clamp(maker.framesFor(soundSamples), 1, std::max(1, p.frames));
    // The loudest frame stands for the chip's loudest note: a candidate's
    // bands and frames are measured against the target's loudest ones as
    // they would be at that level.
    const double gain = kChipFullLevelRms * kChipFullLevelRms / p.levelReference;
    p.levelReference *= gain;
    p.bandReference *= gain;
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
    if (target.tonal && target.pitchHz > 0)
        pitch = candidate.pitchHz > 0
                    ? std::min(12.0, std::fabs(12 * std::log2(candidate.pitchHz / target.pitchHz))) * kPerSemitoneDb
                    : 12 * kPerSemitoneDb;
    // Over the whole target, the frames after its sound add what differs
    // there without counting in the mean.
    const double over = frames > 0 ? count : std::max(1, std::min(target.soundFrames, target.frames));
    return 0.5 * melSum / (over * kMelBands) + 0.5 * envelopeSum / over + pitch;
}

namespace {

// Where the compared part lies in a recording of `total` samples, from the
// RMS level of its blocks of `block` samples.
struct Span {
    size_t from = 0, soundEnd = 0, to = 0;
    double soundSeconds = 0;
    bool cut = false;
};

bool spanOf(const std::vector<double>& levels, size_t block, size_t total, int rateHz, Span* span) {
    if (levels.empty()) return false;
    const double peak = *std::max_element(levels.begin(), levels.end());
    if (peak <= 0) return false;
    size_t first = levels.size(), last = 0;
    for (size_t b = 0; b < levels.size(); ++b) {
        if (first == levels.size() && levels[b] >= peak * 0.01) first = b;
        if (levels[b] >= peak * 0.001) last = b;
    }
    span->from = first * block;
    const size_t soundEnd = std::min(total, (last + 1) * block);
    span->soundSeconds = static_cast<double>(soundEnd - span->from) / rateHz;
    const size_t most = static_cast<size_t>(std::lround(kMostComparedSeconds * rateHz));
    span->cut = soundEnd - span->from > most;
    span->soundEnd = span->cut ? span->from + most : soundEnd;
    span->to = span->soundEnd + (span->cut ? 0 : static_cast<size_t>(std::lround(kSilenceAfterSeconds * rateHz)));
    return true;
}

size_t blockFor(int rateHz) {
    return static_cast<size_t>(std::max(1, static_cast<int>(std::lround(rateHz * kPrintHopSeconds))));
}

void fill(ComparedRecording* out, const Span& span, int rateHz) {
    out->sound.rateHz = rateHz;
    out->sound.samples.resize(span.to - span.from, 0.0f);  // silence past the recording's end
    out->soundSamples = span.soundEnd - span.from;
    out->soundSeconds = span.soundSeconds;
    out->cut = span.cut;
}

}  // namespace

ComparedRecording comparedPart(const MonoSound& recording) {
    ComparedRecording out;
    out.sound.rateHz = recording.rateHz;
    const size_t block = blockFor(recording.rateHz);
    Span span;
    if (!spanOf(blockLevels(recording.samples, static_cast<int>(block)), block, recording.samples.size(),
                recording.rateHz, &span))
        return out;
    const size_t end = std::min(span.to, recording.samples.size());
    out.sound.samples.assign(recording.samples.begin() + static_cast<long>(span.from),
                             recording.samples.begin() + static_cast<long>(end));
    fill(&out, span, recording.rateHz);
    return out;
}

bool readComparedPart(const std::string& path, ComparedRecording* out, int* rateHz, std::string* error,
                      size_t* heldSamples) {
    constexpr size_t kPiece = 8192;
    AudioClip format;
    // First the RMS level of every 10 ms block, as comparedPart takes them.
    std::vector<double> levels;
    size_t block = 0, total = 0;
    double squares = 0;
    size_t inBlock = 0;
    auto levelOf = [&](const float* mono, size_t n) {
        if (block == 0) block = blockFor(format.rateHz);
        for (size_t i = 0; i < n; ++i) {
            squares += double(mono[i]) * mono[i];
            if (++inBlock == block) {
                levels.push_back(std::sqrt(squares / static_cast<double>(block)));
                squares = 0;
                inBlock = 0;
            }
        }
        total += n;
    };
    if (!readAudioFileInPieces(path, &format, kPiece, levelOf, error)) return false;
    if (inBlock > 0) levels.push_back(std::sqrt(squares / static_cast<double>(inBlock)));
    *rateHz = format.rateHz;
    *out = ComparedRecording{};
    out->sound.rateHz = format.rateHz;
    Span span;
    if (block == 0 || !spanOf(levels, block, total, format.rateHz, &span)) {
        if (heldSamples) *heldSamples = kPiece;
        return true;
    }
    // Then the compared part alone.
    fill(out, span, format.rateHz);
    size_t at = 0;
    auto keep = [&](const float* mono, size_t n) {
        for (size_t i = 0; i < n; ++i, ++at)
            if (at >= span.from && at < span.to) out->sound.samples[at - span.from] = mono[i];
    };
    if (!readAudioFileInPieces(path, &format, kPiece, keep, error)) return false;
    if (heldSamples) *heldSamples = kPiece + out->sound.samples.size() + levels.size();
    return true;
}
