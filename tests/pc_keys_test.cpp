// The key table as a browser's keyboard events reach it: KeyboardEvent.code
// names the place, KeyboardEvent.key the layout's letter.
#include <gtest/gtest.h>

#include <set>

#include "hosts/common/pc_keys.h"

namespace {

struct CodeCase {
    const char* what;
    const char* code;
    char layoutLetter;
    KeyModifiers modifiers;
    KeyDownResult result;
    PcKey key;  // for KeyDownResult::key
};

constexpr KeyModifiers kNone{};
constexpr KeyModifiers kShift{true, false, false};
constexpr KeyModifiers kCtrl{false, true, false};
constexpr KeyModifiers kCtrlAlt{false, true, true};

const CodeCase kCodeCases[] = {
    {"Enter", "Enter", 0, kNone, KeyDownResult::key, {13, 28}},
    {"Esc", "Escape", 0, kNone, KeyDownResult::key, {27, 1}},
    {"Backspace", "Backspace", 0, kNone, KeyDownResult::key, {8, 14}},
    {"Tab", "Tab", 0, kNone, KeyDownResult::key, {9, 15}},
    {"Shift+Tab", "Tab", 0, kShift, KeyDownResult::key, {0, 15}},
    {"Up", "ArrowUp", 0, kNone, KeyDownResult::key, {0, 72}},
    {"Down", "ArrowDown", 0, kNone, KeyDownResult::key, {0, 80}},
    {"Left", "ArrowLeft", 0, kNone, KeyDownResult::key, {0, 75}},
    {"Right", "ArrowRight", 0, kShift, KeyDownResult::key, {0, 77}},
    {"Home", "Home", 0, kNone, KeyDownResult::key, {0, 71}},
    {"End", "End", 0, kNone, KeyDownResult::key, {0, 79}},
    {"PgUp", "PageUp", 0, kNone, KeyDownResult::key, {0, 73}},
    {"PgDn", "PageDown", 0, kNone, KeyDownResult::key, {0, 81}},
    {"Ins", "Insert", 0, kNone, KeyDownResult::key, {0, 82}},
    {"Del", "Delete", 0, kNone, KeyDownResult::key, {0, 83}},
    {"F1", "F1", 0, kNone, KeyDownResult::key, {0, 59}},
    {"F10", "F10", 0, kNone, KeyDownResult::key, {0, 68}},
    {"F12", "F12", 0, kNone, KeyDownResult::key, {0, 134}},
    {"keypad 7", "Numpad7", 0, kNone, KeyDownResult::key, {'7', 71}},
    {"keypad 0", "Numpad0", 0, kNone, KeyDownResult::key, {'0', 82}},
    {"keypad .", "NumpadDecimal", 0, kNone, KeyDownResult::key, {'.', 83}},
    {"keypad Enter", "NumpadEnter", 0, kNone, KeyDownResult::key, {13, 28}},
    {"Ctrl+A", "KeyA", 'a', kCtrl, KeyDownResult::key, {1, 30}},
    {"Ctrl+Z on a German layout", "KeyY", 'z', kCtrl, KeyDownResult::key, {26, 21}},
    {"Ctrl on a layout without Latin letters", "KeyQ", 0, kCtrl, KeyDownResult::key, {17, 16}},
    {"Ctrl+digit", "Digit1", 0, kCtrl, KeyDownResult::nothing, {}},
    {"AltGr+Q", "KeyQ", 'q', kCtrlAlt, KeyDownResult::text, {}},
    {"letter", "KeyA", 'a', kNone, KeyDownResult::text, {}},
    {"shifted digit", "Digit2", 0, kShift, KeyDownResult::text, {}},
    {"blank", "Space", 0, kNone, KeyDownResult::text, {}},
    {"Shift", "ShiftLeft", 0, kShift, KeyDownResult::modifier, {}},
    {"Ctrl", "ControlRight", 0, kCtrl, KeyDownResult::modifier, {}},
    {"AltGr", "AltRight", 0, kCtrlAlt, KeyDownResult::modifier, {}},
    {"Meta", "MetaLeft", 0, kNone, KeyDownResult::modifier, {}},
    {"Caps Lock", "CapsLock", 0, kNone, KeyDownResult::modifier, {}},
    {"Num Lock", "NumLock", 0, kNone, KeyDownResult::modifier, {}},
    {"a key the PC had not", "AudioVolumeUp", 0, kNone, KeyDownResult::text, {}},
};

}  // namespace

TEST(PcKeys, KeyDownTableByCode) {
    for (const auto& c : kCodeCases) {
        PcKey key{0xEE, 0xEE};
        KeyDownResult result = mapKeyDown(keyPlaceFromCode(c.code), c.layoutLetter, c.modifiers, &key);
        EXPECT_EQ(static_cast<int>(result), static_cast<int>(c.result)) << c.what;
        if (c.result == KeyDownResult::key && result == KeyDownResult::key) {
            EXPECT_EQ(key, c.key) << c.what;
        }
    }
}

TEST(PcKeys, EachCodeNamesOnePlaceAndBack) {
    std::set<std::string_view> seen;
    for (uint16_t usage = 0; usage < 512; ++usage) {
        std::string_view code = keyCodeOfPlace(usage);
        if (code.empty()) continue;
        EXPECT_TRUE(seen.insert(code).second) << code;
        EXPECT_EQ(keyPlaceFromCode(code), usage) << code;
    }
    EXPECT_EQ(keyPlaceFromCode(""), 0);
    EXPECT_EQ(keyPlaceFromCode("keya"), 0);  // the names are case-sensitive
    EXPECT_GE(seen.size(), 100u);
}

TEST(PcKeys, TypedTextGivesAsciiCharactersOnly) {
    struct TextCase {
        const char* text;
        std::vector<PcKey> keys;
    };
    const TextCase cases[] = {
        {"a", {{'a', 30}}},
        {"@", {{'@', 30}}},
        {" ", {{' ', 30}}},
        {"~", {{'~', 30}}},
        {"ab", {{'a', 30}, {'b', 30}}},  // an input method may commit several
        {"\xC3\xA4", {}},                // a-umlaut: no glyph in the PC font
        {"x\xE2\x82\xAC"
         "y",
         {{'x', 30}, {'y', 30}}},  // the euro sign drops out between
        {"\x7F", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(mapTextInput(c.text, 30), c.keys) << c.text;
}

TEST(PcKeys, ScanCodesFollowThePlaceOfTheKey) {
    struct ScanCase {
        const char* code;
        uint8_t scan;
    };
    const ScanCase cases[] = {{"KeyQ", 16},   {"KeyA", 30},  {"KeyM", 50},       {"Digit1", 2},
                              {"Digit0", 11}, {"Space", 57}, {"Slash", 53},      {"IntlBackslash", 86},
                              {"Enter", 28},  {"F1", 0},     {"ContextMenu", 0}, {"Numpad7", 0}};
    for (const auto& c : cases) EXPECT_EQ(pcScanCode(keyPlaceFromCode(c.code)), c.scan) << c.code;
}
