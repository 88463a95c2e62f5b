// What generate, mutate and random put into a slot, as pure functions of
// the slot's effect: sfxtool's commands and the web page's sound tools make
// the same effects from the same seeds.
#pragma once

#include <cstdint>
#include <string>

#include "bank/effect_record.h"
#include "tools/sfxtool/design/recipes.h"

// generate: the recipe's effect for the seed, on the slot's channel when
// that is one of the chip's (the channel is where the game plays the slot,
// not part of the sound).
EffectRecord generatedForSlot(const Recipe& recipe, uint64_t seed, const EffectRecord& slot);

// Why mutate or random cannot vary the effect: a locked field outside its
// range can neither stay as it is nor come into range ("modAttack is 20,
// not 0 to 15, and it is locked; unlock it to bring it into range"); empty
// when it can.
std::string lockedOutOfRange(const EffectRecord& from, const bool locked[kFieldCount]);

// mutate (amount a) or random: the effect with its fields brought into range
// first, varied by the seed; random draws within the usable ranges
// (usableRandomRecord) unless wild.
EffectRecord variedEffect(const EffectRecord& from, bool random, double amount, const bool locked[kFieldCount],
                          uint64_t seed, bool wild = false);
