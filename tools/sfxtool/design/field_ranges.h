// The fields by name, for the sound-design commands' locks and reports; the
// ranges themselves are the bank's (bank/effect_record.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "bank/effect_record.h"

// True when every field lies in its range; otherwise false and *problem
// names the first field outside ("carAttenuation is 70, not 0 to 63").
bool recordInRange(const EffectRecord& r, std::string* problem);

// Parses "FIELD,FIELD,...": sets locked[k - 1] for each field named
// ("pitch" names octave, frequencyNumber and carMultiplier, which set the
// carrier's frequency); false and *error on an unknown name.
bool parseFieldList(const std::string& text, bool locked[kFieldCount], std::string* error);

// The items of a list separated by commas, as std::getline reads them: an
// empty item stands for itself, but an empty last one is none ("a,,b," is
// "a", "", "b"; "" is no item).
std::vector<std::string_view> commaItems(std::string_view text);
