// The valid range of each of the 23 fields: 0 up to the upper limit that
// its parameter control keeps.
#pragma once

#include <string>
#include <string_view>

#include "sound/effect_table.h"

// The largest value field k (1 to 23) may take; the smallest is 0.
int fieldMaximum(int k);
// The field number 1 to 23 of a name of kFieldNames; 0 for none.
int fieldNumber(std::string_view name);
// True when every field lies in its range; otherwise false and, when given,
// *problem names the first field outside ("carAttenuation is 70, not 0 to 63").
bool recordInRange(const EffectRecord& r, std::string* problem = nullptr);
// A record whose fields are within their ranges: each field outside is set
// to the nearer end.
EffectRecord clampedRecord(EffectRecord r);

// Parses "FIELD,FIELD,...": sets locked[k - 1] for each field named
// ("pitch" names octave, frequencyNumber and carMultiplier, which set the
// carrier's frequency); false and *error on an unknown name.
bool parseFieldList(const std::string& text, bool locked[kFieldCount], std::string* error);
