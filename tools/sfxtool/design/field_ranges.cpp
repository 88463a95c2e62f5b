#include "tools/sfxtool/design/field_ranges.h"

bool recordInRange(const EffectRecord& r, std::string* problem) {
    int k = 0;
    if (recordInRange(r, &k)) return true;
    if (problem)
        *problem = std::string(kFieldNames[k - 1]) + " is " + std::to_string(effectField(r, k)) + ", not 0 to " +
                   std::to_string(fieldMaximum(k));
    return false;
}

bool parseFieldList(const std::string& text, bool locked[kFieldCount], std::string* error) {
    for (std::string_view name : commaItems(text)) {
        if (name.empty()) continue;
        if (name == "pitch") {
            // The note as info gives it: the carrier's frequency.
            for (const char* field : {"octave", "frequencyNumber", "carMultiplier"})
                locked[fieldNumber(field) - 1] = true;
            continue;
        }
        int k = fieldNumber(name);
        if (k == 0) {
            *error = "no field is called '" + std::string(name) + "' (the names are those of sfxtool show, or pitch)";
            return false;
        }
        locked[k - 1] = true;
    }
    return true;
}

std::vector<std::string_view> commaItems(std::string_view text) {
    std::vector<std::string_view> items;
    while (!text.empty()) {
        const size_t comma = text.find(',');
        items.push_back(text.substr(0, comma));
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return items;
}
