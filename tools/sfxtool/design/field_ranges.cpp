#include "tools/sfxtool/design/field_ranges.h"

#include <sstream>

bool recordInRange(const EffectRecord& r, std::string* problem) {
    int k = 0;
    if (recordInRange(r, &k)) return true;
    if (problem)
        *problem = std::string(kFieldNames[k - 1]) + " is " + std::to_string(effectField(r, k)) + ", not 0 to " +
                   std::to_string(fieldMaximum(k));
    return false;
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
