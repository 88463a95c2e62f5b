// The fields by name: the comma lists of --lock and of the recipes, read
// as std::getline reads them, and the lock list's answers.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tools/sfxtool/design/field_ranges.h"

namespace {

std::vector<std::string> byGetline(const std::string& text) {
    std::vector<std::string> items;
    std::istringstream in(text);
    for (std::string item; std::getline(in, item, ',');) items.push_back(item);
    return items;
}

TEST(FieldRanges, CommaItemsAreWhatGetlineReads) {
    for (const std::string text : {"", ",", ",,", "a", "a,", "a,,", ",a", "a,b", "a,,b", "a,b,", " a , b ,c",
                                   "modAttack 6-8, modSustain 0", "x,\n,y"}) {
        std::vector<std::string> items;
        for (std::string_view item : commaItems(text)) items.emplace_back(item);
        EXPECT_EQ(items, byGetline(text)) << '"' << text << '"';
    }
}

TEST(FieldRanges, ALockListNamesFieldsAndSkipsEmptyItems) {
    struct Case {
        const char* list;
        bool ok;
        std::vector<int> locked;  // field numbers
    };
    const Case cases[] = {
        {"", true, {}},
        {",,", true, {}},
        {"octave", true, {18}},
        {"frequencyNumber,octave,", true, {17, 18}},
        {",carWaveForm", true, {23}},
        {"octave, feedback", false, {}},  // names are taken as typed, blanks too
        {"octave,nosuch", false, {}},
    };
    for (const Case& c : cases) {
        bool locked[kFieldCount] = {};
        std::string error;
        EXPECT_EQ(parseFieldList(c.list, locked, &error), c.ok) << c.list;
        if (!c.ok) {
            EXPECT_NE(error.find("no field is called"), std::string::npos) << error;
            continue;
        }
        std::vector<int> got;
        for (int k = 1; k <= kFieldCount; ++k)
            if (locked[k - 1]) got.push_back(k);
        EXPECT_EQ(got, c.locked) << c.list;
    }
}

}  // namespace
