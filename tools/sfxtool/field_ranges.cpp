#include "tools/sfxtool/field_ranges.h"

#include <algorithm>
#include <sstream>

#include "editor/controls.h"

int fieldMaximum(int k) {
    // The limits live with the controls that keep them.
    for (const ControlSpec& c : kControls)
        if (c.field == k) return c.edit.upperLimit;
    return 0;
}

int fieldNumber(std::string_view name) {
    for (int k = 1; k <= kFieldCount; ++k)
        if (name == kFieldNames[k - 1]) return k;
    return 0;
}

bool recordInRange(const EffectRecord& r, std::string* problem) {
    for (int k = 1; k <= kFieldCount; ++k) {
        int v = effectField(r, k);
        if (v >= 0 && v <= fieldMaximum(k)) continue;
        if (problem)
            *problem = std::string(kFieldNames[k - 1]) + " is " + std::to_string(v) + ", not 0 to " +
                       std::to_string(fieldMaximum(k));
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

bool parseFieldList(const std::string& text, bool locked[kFieldCount], std::string* error) {
    std::istringstream in(text);
    for (std::string name; std::getline(in, name, ',');) {
        if (name.empty()) continue;
        if (name == "pitch") {
            // The note as info gives it: the carrier's frequency.
            for (const char* field : {"octave", "frequencyNumber", "carMultiplier"}) locked[fieldNumber(field) - 1] = true;
            continue;
        }
        int k = fieldNumber(name);
        if (k == 0) {
            *error = "no field is called '" + name + "' (the names are those of sfxtool show, or pitch)";
            return false;
        }
        locked[k - 1] = true;
    }
    return true;
}
