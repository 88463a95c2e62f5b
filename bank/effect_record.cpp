#include "bank/effect_record.h"

#include <algorithm>

int16_t EffectRecord::*const kFieldMembers[kFieldCount] = {
    &EffectRecord::modTremolo,     &EffectRecord::carTremolo,      &EffectRecord::modVibrato,
    &EffectRecord::carVibrato,     &EffectRecord::modMultiplier,   &EffectRecord::carMultiplier,
    &EffectRecord::modAttenuation, &EffectRecord::carAttenuation,  &EffectRecord::modAttack,
    &EffectRecord::carAttack,      &EffectRecord::modDecay,        &EffectRecord::carDecay,
    &EffectRecord::modSustain,     &EffectRecord::carSustain,      &EffectRecord::modRelease,
    &EffectRecord::carRelease,     &EffectRecord::frequencyNumber, &EffectRecord::octave,
    &EffectRecord::connection,     &EffectRecord::feedback,        &EffectRecord::channel,
    &EffectRecord::modWaveForm,    &EffectRecord::carWaveForm,
};

const char* const kFieldNames[kFieldCount] = {
    "modTremolo",     "carTremolo",     "modVibrato", "carVibrato",  "modMultiplier",   "carMultiplier",
    "modAttenuation", "carAttenuation", "modAttack",  "carAttack",   "modDecay",        "carDecay",
    "modSustain",     "carSustain",     "modRelease", "carRelease",  "frequencyNumber", "octave",
    "connection",     "feedback",       "channel",    "modWaveForm", "carWaveForm",
};

namespace {

// The largest value of each field, as its parameter control keeps it (the
// editor's control table is checked against this in the tests).
constexpr int16_t kFieldMaximum[kFieldCount] = {
    1,    1,  1,  1,   // tremolo and vibrato
    15,   15,          // multipliers
    63,   63,          // attenuations
    15,   15, 15, 15,  // attack, decay
    15,   15, 15, 15,  // sustain, release
    1023, 7,  1,  7,   // frequency number, octave, connection, feedback
    8,                 // channel
    3,    3,           // wave forms
};

}  // namespace

int fieldNumber(std::string_view name) {
    for (int k = 1; k <= kFieldCount; ++k)
        if (name == kFieldNames[k - 1]) return k;
    return 0;
}

EffectRecord startEffect() {
    EffectRecord e{};
    e.modTremolo = 1;
    e.carTremolo = 1;
    e.modVibrato = 0;
    e.carVibrato = 1;
    e.modAttack = 11;
    e.carAttack = 4;
    e.modDecay = 7;
    e.carDecay = 9;
    e.modSustain = 7;
    e.carSustain = 6;
    e.modRelease = 8;
    e.carRelease = 4;
    e.frequencyNumber = 768;
    e.octave = 5;
    e.connection = 1;
    return e;
}

bool recordIsEmpty(const EffectRecord& r) {
    for (int k = 1; k <= kFieldCount; ++k) {
        if (k == 19 || k == 20) continue;  // connection and feedback do not count
        if (effectField(r, k) != 0) return false;
    }
    return true;
}

int fieldMaximum(int k) { return k >= 1 && k <= kFieldCount ? kFieldMaximum[k - 1] : 0; }

bool recordInRange(const EffectRecord& r, int* field) {
    for (int k = 1; k <= kFieldCount; ++k) {
        int v = effectField(r, k);
        if (v >= 0 && v <= fieldMaximum(k)) continue;
        if (field) *field = k;
        return false;
    }
    return true;
}

EffectRecord clampedRecord(EffectRecord r) {
    for (int k = 1; k <= kFieldCount; ++k) {
        int16_t& v = effectField(r, k);
        v = static_cast<int16_t>(std::clamp<int>(v, 0, fieldMaximum(k)));
    }
    return r;
}
