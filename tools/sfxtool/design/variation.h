// New effects from old ones: small random changes (mutate) and fresh draws
// (random), never outside the fields' valid ranges and never touching a
// locked field.
#pragma once

#include <cstdint>

#include "bank/effect_record.h"

// Field number of the channel: where a game plays the effect, not part of
// its sound, so mutate leaves it alone.
constexpr int kChannelField = 21;

// Changes of amount a (0 to 1), picked among the unlocked fields other than
// the channel that may move at a:
// - round(a x the unlocked fields) of them (at least one when a > 0), each
//   picked once, octave and frequencyNumber counting as one, the pitch;
// - a field moves by 1 to max(1, round(its maximum x a^1.5)) steps, up or
//   down (down where up would leave its range, or to the far end when both
//   would): at 0.1 one step of an envelope rate or feedback, 2 of an
//   attenuation; at 1 up to its whole range;
// - the pitch moves by up to 48 a^2 semitones (octave and frequencyNumber
//   together, the multiplier kept), from a = 0.15 on, where that is a
//   semitone: below it the note stays as it is;
// - modMultiplier moves from a = 0.25 on; the carrier's multiplier, the
//   connection, tremolo, vibrato and the wave forms (the changes one hears
//   as another sound) from 0.5 on.
// a = 0 changes nothing. The record must be within its ranges.
EffectRecord mutateRecord(const EffectRecord& r, double amount, const bool locked[kFieldCount], uint64_t seed);

// Every unlocked field drawn anew, each value of its range equally likely;
// a draw that could never sound (recordCanSound) is drawn again, up to 100
// times.
EffectRecord randomRecord(const EffectRecord& r, const bool locked[kFieldCount], uint64_t seed);

// A draw that is usable as it comes: the unlocked fields from ranges that
// sound (the carrier at 50 Hz to 4 kHz, attacks that start, the heard
// operators at most 11 dB down), sines for the wave forms and the record's
// own channel; drawn again (up to 100 times) until its render ends within
// kUsableSeconds and its loudest 10 ms come within kUsableLevelDb of the
// chip's loudest note.
constexpr double kUsableSeconds = 3.0;
constexpr double kUsableLevelDb = -12.0;
EffectRecord usableRandomRecord(const EffectRecord& r, const bool locked[kFieldCount], uint64_t seed);

// Sets octave and frequencyNumber so that the carrier sounds at hz with the
// record's carMultiplier (the largest frequencyNumber, so the finest step,
// that fits).
EffectRecord tunedTo(EffectRecord r, double hz);
