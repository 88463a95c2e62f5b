#include "tools/sfxtool/design/variation.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "opl/opl_emulator.h"
#include "tools/sfxtool/design/design_adapters.h"
#include "tools/sfxtool/design/design_random.h"
#include "tools/sfxtool/design/spectrum.h"
#include "tools/sfxtool/design/field_ranges.h"

namespace {

constexpr int kModMultiplierField = 5, kCarMultiplierField = 6, kCarAttenuationField = 8, kModAttenuationField = 7;
constexpr int kFrequencyField = 17, kOctaveField = 18, kConnectionField = 19;
constexpr int kModWaveFormField = 22, kCarWaveFormField = 23;

// The pitch's reach at amount a: 48 a^2 semitones, a semitone at 0.15.
constexpr double kPitchSemitonesAtOne = 48;
constexpr double kPitchFrom = 0.15;

// The least amount at which field k moves at all.
double firstAmount(int k) {
    switch (k) {
    case kFrequencyField:
    case kOctaveField: return kPitchFrom;
    case kModMultiplierField: return 0.25;
    case 1:
    case 2:
    case 3:
    case 4:
    case kCarMultiplierField:
    case kConnectionField:
    case kModWaveFormField:
    case kCarWaveFormField: return 0.5;
    default: return 0;
    }
}

// The pitch moved by up to 48 a^2 semitones through the unlocked ones of
// octave and frequencyNumber; at least one step of them changes.
void movePitch(EffectRecord& r, double amount, const bool locked[kFieldCount], DesignRandom& random) {
    const double reach = kPitchSemitonesAtOne * amount * amount;
    const double semitones = reach * (2 * random.unit() - 1);
    const double factor = std::pow(2.0, semitones / 12);
    const bool octaveOpen = !locked[kOctaveField - 1], numberOpen = !locked[kFrequencyField - 1];
    const EffectRecord before = r;
    if (octaveOpen && numberOpen) {
        r = tunedTo(r, carrierHz(r) * factor);
    } else if (numberOpen) {
        long number = std::lround(r.frequencyNumber * factor);
        if (number < 1 || number > 1023) number = std::lround(r.frequencyNumber / factor);
        r.frequencyNumber = static_cast<int16_t>(std::clamp<long>(number, 0, 1023));
    } else {
        // The octave alone moves by whole octaves, as far as the reach goes.
        const int octaves = std::max(1, static_cast<int>(std::floor(std::fabs(semitones) / 12)));
        int octave = r.octave + (semitones < 0 ? -octaves : octaves);
        if (octave < 0 || octave > 7) octave = r.octave + (semitones < 0 ? octaves : -octaves);
        r.octave = static_cast<int16_t>(std::clamp(octave, 0, 7));
    }
    if (r.octave == before.octave && r.frequencyNumber == before.frequencyNumber) {
        // Less than one step: the finest step there is, either way.
        if (numberOpen)
            r.frequencyNumber = static_cast<int16_t>(before.frequencyNumber < 1023 && semitones >= 0
                                                         ? before.frequencyNumber + 1
                                                         : std::max(0, before.frequencyNumber - 1));
        else
            r.octave = static_cast<int16_t>(before.octave < 7 ? before.octave + 1 : before.octave - 1);
    }
}

}  // namespace

EffectRecord mutateRecord(const EffectRecord& r, double amount, const bool locked[kFieldCount], uint64_t seed) {
    EffectRecord out = r;
    if (amount <= 0) return out;
    amount = std::min(amount, 1.0);
    int unlocked = 0;
    std::vector<int> open;
    bool pitchListed = false;
    for (int k = 1; k <= kFieldCount; ++k) {
        if (locked[k - 1] || k == kChannelField) continue;
        ++unlocked;
        if (amount < firstAmount(k)) continue;
        if (k == kFrequencyField || k == kOctaveField) {
            // The pitch is one change, made through either field.
            if (pitchListed) continue;
            pitchListed = true;
        }
        open.push_back(k);
    }
    if (open.empty()) return out;
    DesignRandom random(seed);
    const int count = std::min(static_cast<int>(open.size()),
                               std::max(1, static_cast<int>(std::lround(amount * static_cast<double>(unlocked)))));
    for (int i = 0; i < count; ++i) {
        // The first i places hold the fields picked so far.
        std::swap(open[i], open[random.between(i, static_cast<int>(open.size()) - 1)]);
        const int k = open[i];
        if (k == kFrequencyField || k == kOctaveField) {
            movePitch(out, amount, locked, random);
            continue;
        }
        const int max = fieldMaximum(k);
        const int v = effectField(out, k);
        const int reach = std::max(1, static_cast<int>(std::lround(max * std::pow(amount, 1.5))));
        const int step = random.between(1, reach);
        const bool up = random.chance(0.5);
        int moved = up ? v + step : v - step;
        if (moved < 0 || moved > max) moved = up ? v - step : v + step;
        if (moved < 0 || moved > max) moved = v == max ? 0 : max;
        effectField(out, k) = static_cast<int16_t>(moved);
    }
    return out;
}

EffectRecord randomRecord(const EffectRecord& r, const bool locked[kFieldCount], uint64_t seed) {
    DesignRandom random(seed);
    EffectRecord out = r;
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (int k = 1; k <= kFieldCount; ++k)
            if (!locked[k - 1]) effectField(out, k) = static_cast<int16_t>(random.between(0, fieldMaximum(k)));
        if (recordCanSound(out)) break;
    }
    return out;
}

namespace {

// How long an operator is heard: until its envelope lies quietDb below
// full level (infinite when it holds above that).
double heardMs(const EnvelopeTimes& t, double quietDb) {
    if (std::isinf(t.attackMs)) return 0;
    if (quietDb <= t.sustainDb) return t.attackMs + (t.sustainDb > 0 ? t.decayMs * quietDb / t.sustainDb : 0);
    return t.attackMs + t.decayMs + t.releaseMs * (quietDb - t.sustainDb) / (kEnvelopeRangeDb - t.sustainDb);
}

// The chip is silent (no sample above 2 of 32768) some 66 dB below the peak
// of a note at full level.
constexpr double kSilentBelowFullDb = 66;

// How long the rate tables say the record is heard.
double predictedMs(const EffectRecord& r) {
    const EnvelopePhases phases = envelopePhasesOf(r);
    double ms = heardMs(phases.carrier.times, kSilentBelowFullDb - 0.75 * r.carAttenuation);
    if (r.connection == 1)
        ms = std::max(ms, heardMs(phases.modulator.times, kSilentBelowFullDb - 0.75 * r.modAttenuation));
    return ms;
}

struct Draw {
    int k, low, high;
};
// The usable ranges: the carrier's multiplier and the note set a pitch that
// is heard as one, the heard operators start and are loud enough; every
// other field is free over its range.
constexpr Draw kUsable[] = {
    {kCarMultiplierField, 0, 3},  {kCarAttenuationField, 0, 15}, {10, 4, 15}, {16, 1, 15},
    {kFrequencyField, 256, 1023}, {kOctaveField, 2, 5},
};

}  // namespace

EffectRecord usableRandomRecord(const EffectRecord& r, const bool locked[kFieldCount], uint64_t seed) {
    DesignRandom random(seed);
    EffectRecord out = r, sounding = r;
    bool found = false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (int k = 1; k <= kFieldCount; ++k) {
            if (locked[k - 1] || k == kChannelField) continue;
            int low = 0, high = fieldMaximum(k);
            for (const Draw& d : kUsable)
                if (d.k == k) low = d.low, high = d.high;
            if (k == kModWaveFormField || k == kCarWaveFormField) high = 0;
            effectField(out, k) = static_cast<int16_t>(random.between(low, high));
        }
        // With both operators heard, the modulator is as loud as the carrier may be.
        if (out.connection == 1 && !locked[kModAttenuationField - 1])
            out.modAttenuation = static_cast<int16_t>(random.between(0, 15));
        if (!recordCanSound(out)) continue;
        if (!found) sounding = out, found = true;
        const double hz = carrierHz(out);
        if (hz < 50 || hz > 4000 || predictedMs(out) > 1000 * kUsableSeconds * 0.9) continue;
        EffectSound sound;
        renderRecord(out, kDefaultEmulator, kOplNativeRateHz, 0, &sound);
        if (static_cast<double>(sound.soundFrames) / kOplNativeRateHz >= kUsableSeconds) continue;
        if (loudestFrameDb(monoOf(sound)) < kUsableLevelDb) continue;
        return out;
    }
    return found ? sounding : out;
}

EffectRecord tunedTo(EffectRecord r, double hz) {
    for (int octave = 0; octave <= 7; ++octave) {
        double number = hz / operatorFrequencyHz(1, octave, r.carMultiplier);
        if (number <= 1023 || octave == 7) {
            r.octave = static_cast<int16_t>(octave);
            r.frequencyNumber = static_cast<int16_t>(std::clamp<long>(std::lround(number), 1, 1023));
            return r;
        }
    }
    return r;
}
