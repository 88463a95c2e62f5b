// New effects from old ones: small random changes (mutate) and fresh draws
// (random), never outside the fields' valid ranges and never touching a
// locked field.
#pragma once

#include <cstdint>

#include "bank/effect_record.h"

// Field number of the channel: where a game plays the effect, not part of
// its sound, so mutate leaves it alone.
constexpr int kChannelField = 21;

// Changes of amount a (0 to 1): of the unlocked fields other than the
// channel, round(a x their number) (at least one when a > 0) are picked,
// each equally likely, and each moves by 1 to max(1, round(a x its
// maximum)) steps up or down (down where up would leave the range, or to
// the far end when both would). a = 0 changes nothing. The record must be
// within its ranges.
EffectRecord mutateRecord(const EffectRecord& r, double amount, const bool locked[kFieldCount], uint64_t seed);

// Every unlocked field drawn anew, each value of its range equally likely;
// a draw that could never sound (recordCanSound) is drawn again, up to 100
// times.
EffectRecord randomRecord(const EffectRecord& r, const bool locked[kFieldCount], uint64_t seed);
