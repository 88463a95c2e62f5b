// One effect: the 23 fields of a two-operator voice of the OPL2 and the
// channel it sounds on, in their fixed order, and what holds for every
// effect whatever bank it is in.
#pragma once

#include <cstdint>
#include <string_view>

struct EffectRecord {
    int16_t modTremolo;       // 1
    int16_t carTremolo;       // 2
    int16_t modVibrato;       // 3
    int16_t carVibrato;       // 4
    int16_t modMultiplier;    // 5
    int16_t carMultiplier;    // 6
    int16_t modAttenuation;   // 7
    int16_t carAttenuation;   // 8
    int16_t modAttack;        // 9
    int16_t carAttack;        // 10
    int16_t modDecay;         // 11
    int16_t carDecay;         // 12
    int16_t modSustain;       // 13
    int16_t carSustain;       // 14
    int16_t modRelease;       // 15
    int16_t carRelease;       // 16
    int16_t frequencyNumber;  // 17
    int16_t octave;           // 18
    int16_t connection;       // 19
    int16_t feedback;         // 20
    int16_t channel;          // 21
    int16_t modWaveForm;      // 22
    int16_t carWaveForm;      // 23
    bool operator==(const EffectRecord&) const = default;
};

constexpr int kEffectCount = 26;
constexpr int kFieldCount = 23;

// Field number k (1 to 23) of a record is kFieldMembers[k - 1].
extern int16_t EffectRecord::*const kFieldMembers[kFieldCount];
extern const char* const kFieldNames[kFieldCount];

inline int16_t& effectField(EffectRecord& r, int k) { return r.*kFieldMembers[k - 1]; }
inline int16_t effectField(const EffectRecord& r, int k) { return r.*kFieldMembers[k - 1]; }

// The field number 1 to 23 of a name of kFieldNames; 0 for none.
int fieldNumber(std::string_view name);

// Effect 0 as a fresh bank holds it; every other effect of a fresh bank has
// all fields 0.
EffectRecord startEffect();

// An empty slot: each of the fields other than connection and feedback is
// 0. Each field is tested on its own, so that values of a hand-edited bank
// cannot add up to 0 and hide a full slot.
bool recordIsEmpty(const EffectRecord& r);

// The valid range of each field: 0 up to the largest value its parameter
// control keeps.
int fieldMaximum(int k);
// True when every field lies in its range; otherwise false, and *field
// (when given) is the number of the first field outside.
bool recordInRange(const EffectRecord& r, int* field = nullptr);
// The record with each field outside its range set to the nearer end.
EffectRecord clampedRecord(EffectRecord r);
