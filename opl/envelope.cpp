#include "opl/envelope.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kForever = std::numeric_limits<double>::infinity();

// The envelope rate tables of the YM3812 application manual: the time of an
// attack from silence to full level, and of a decay over the whole range,
// at the effective rates 4 to 7. Each further step of four rates halves the
// time. The figures are the manual's as the DOSBox OPL emulator reproduces
// them (attackconst and decrelconst, as reciprocal seconds, in AdPlug's
// woodyopl.cpp and in Ken Silverman's adlibemu.c, also shipped with AdPlug).
// Against renders (tests/envelope_test.cpp): Nuked OPL3 reaches full level
// within 1% of the attack times, MAME's fmopl about 10% sooner; in the decay
// and the release MAME falls within 2% of the table's pace, Nuked OPL3 and
// the DOSBox core about 7% slower.
constexpr double kAttackMsAtRate4[4] = {2826.24, 2252.80, 1884.16, 1597.44};
constexpr double kFullDecayMsAtRate4[4] = {39280.64, 31416.08, 26173.44, 22446.08};

// Time at an effective rate from a table of the rates 4 to 7.
double tableTime(const double (&atRate4)[4], int rate) { return atRate4[rate & 3] / std::ldexp(1.0, (rate >> 2) - 1); }

}  // namespace

int effectiveRate(int rate, int block, int frequencyNumber, bool keyScaleRate) {
    if (rate <= 0) return 0;
    int offset = ((block & 7) << 1) | ((frequencyNumber >> 9) & 1);
    if (!keyScaleRate) offset >>= 2;
    return std::min(63, 4 * std::min(rate, 15) + offset);
}

double attackTimeMs(int rate) {
    if (rate < 4) return kForever;
    if (rate >= 60) return 0;
    return tableTime(kAttackMsAtRate4, rate);
}

double fullDecayTimeMs(int rate) {
    if (rate < 4) return kForever;
    // From rate 60 on the chip steps at its fastest whatever the two low
    // bits of the rate: all four take the time of rate 60.
    return tableTime(kFullDecayMsAtRate4, std::min(rate, 60));
}

double sustainLevelDb(int sustain) { return (sustain & 15) == 15 ? 93.0 : 3.0 * (sustain & 15); }

EnvelopeTimes envelopeTimes(const EnvelopeSetting& s) {
    auto rate = [&](int r) { return effectiveRate(r, s.block, s.frequencyNumber, s.keyScaleRate); };
    EnvelopeTimes t{kForever, kForever, kForever, sustainLevelDb(s.sustain)};
    t.attackMs = attackTimeMs(rate(s.attack));
    if (std::isinf(t.attackMs)) return t;
    t.decayMs = t.sustainDb == 0 ? 0 : fullDecayTimeMs(rate(s.decay)) * t.sustainDb / kEnvelopeRangeDb;
    if (std::isinf(t.decayMs) || s.sustained) return t;
    t.releaseMs = fullDecayTimeMs(rate(s.release)) * (kEnvelopeRangeDb - t.sustainDb) / kEnvelopeRangeDb;
    return t;
}

EnvelopeHold envelopeHold(const EnvelopeSetting& s) {
    EnvelopeTimes t = envelopeTimes(s);
    if (std::isinf(t.attackMs)) return EnvelopeHold::neverStarts;
    if (std::isinf(t.decayMs)) return EnvelopeHold::atFullLevel;
    // At sustain level 15 (93 dB) the operator is silent: held there or
    // not, its sound has ended.
    if (std::isinf(t.releaseMs) && (s.sustain & 15) != 15) return EnvelopeHold::atSustainLevel;
    return EnvelopeHold::none;
}

double multiplierFactor(int multiplier) {
    static const double kFactor[16] = {0.5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 12, 12, 15, 15};
    return kFactor[multiplier & 15];
}

double operatorFrequencyHz(int frequencyNumber, int block, int multiplier) {
    return (frequencyNumber & 1023) * static_cast<double>(kOplNativeRateHz) / std::ldexp(1.0, 20 - (block & 7)) *
           multiplierFactor(multiplier);
}

NearestNote nearestNote(double hz) {
    if (!(hz > 0)) return {"", 0, 0};
    static const char* const kNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    double semitones = 69 + 12 * std::log2(hz / 440.0);
    int midi = static_cast<int>(std::lround(semitones));
    int octave = midi / 12 - 1 - (midi < 0 && midi % 12 != 0 ? 1 : 0);
    int index = ((midi % 12) + 12) % 12;
    return {std::string(kNames[index]) + std::to_string(octave), midi, 100 * (semitones - midi)};
}
