#include <gtest/gtest.h>

#include "hosts/sdl/sdl_keys.h"

namespace {

struct KeyCase {
    const char* what;
    SDL_Scancode scancode;
    SDL_Keycode keycode;
    uint16_t modifiers;
    KeyDownResult result;
    PcKey key;  // for KeyDownResult::key
};

const KeyCase kKeyCases[] = {
    {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, 0, KeyDownResult::key, {13, 28}},
    {"Esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, KeyDownResult::key, {27, 1}},
    {"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, KeyDownResult::key, {8, 14}},
    {"Tab", SDL_SCANCODE_TAB, SDLK_TAB, 0, KeyDownResult::key, {9, 15}},
    {"Shift+Tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT, KeyDownResult::key, {0, 15}},
    {"Esc with Ctrl", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_LCTRL, KeyDownResult::key, {27, 1}},
    {"Up", SDL_SCANCODE_UP, SDLK_UP, 0, KeyDownResult::key, {0, 72}},
    {"Down", SDL_SCANCODE_DOWN, SDLK_DOWN, 0, KeyDownResult::key, {0, 80}},
    {"Left", SDL_SCANCODE_LEFT, SDLK_LEFT, 0, KeyDownResult::key, {0, 75}},
    {"Right with Shift", SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_RSHIFT, KeyDownResult::key, {0, 77}},
    {"Home", SDL_SCANCODE_HOME, SDLK_HOME, 0, KeyDownResult::key, {0, 71}},
    {"End", SDL_SCANCODE_END, SDLK_END, 0, KeyDownResult::key, {0, 79}},
    {"PgUp", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, 0, KeyDownResult::key, {0, 73}},
    {"PgDn", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, 0, KeyDownResult::key, {0, 81}},
    {"Ins", SDL_SCANCODE_INSERT, SDLK_INSERT, 0, KeyDownResult::key, {0, 82}},
    {"Del", SDL_SCANCODE_DELETE, SDLK_DELETE, 0, KeyDownResult::key, {0, 83}},
    {"F1", SDL_SCANCODE_F1, SDLK_F1, 0, KeyDownResult::key, {0, 59}},
    {"F5", SDL_SCANCODE_F5, SDLK_F5, 0, KeyDownResult::key, {0, 63}},
    {"F10", SDL_SCANCODE_F10, SDLK_F10, 0, KeyDownResult::key, {0, 68}},
    // The keypad is the PC's with Num Lock on, whatever the desktop's says.
    {"keypad 0", SDL_SCANCODE_KP_0, SDLK_KP_0, 0, KeyDownResult::key, {'0', 82}},
    {"keypad 1", SDL_SCANCODE_KP_1, SDLK_KP_1, KMOD_NUM, KeyDownResult::key, {'1', 79}},
    {"keypad 5", SDL_SCANCODE_KP_5, SDLK_KP_5, 0, KeyDownResult::key, {'5', 76}},
    {"keypad 8", SDL_SCANCODE_KP_8, SDLK_KP_8, 0, KeyDownResult::key, {'8', 72}},
    {"keypad 9", SDL_SCANCODE_KP_9, SDLK_KP_9, 0, KeyDownResult::key, {'9', 73}},
    {"keypad .", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, 0, KeyDownResult::key, {'.', 83}},
    {"keypad /", SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, 0, KeyDownResult::key, {'/', 53}},
    {"keypad *", SDL_SCANCODE_KP_MULTIPLY, SDLK_KP_MULTIPLY, 0, KeyDownResult::key, {'*', 55}},
    {"keypad -", SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, 0, KeyDownResult::key, {'-', 74}},
    {"keypad +", SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, 0, KeyDownResult::key, {'+', 78}},
    {"keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0, KeyDownResult::key, {13, 28}},
    // Ctrl with a letter: 1 to 26, the letter of the layout.
    {"Ctrl+A", SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL, KeyDownResult::key, {1, 30}},
    {"Ctrl+Z", SDL_SCANCODE_Z, SDLK_z, KMOD_RCTRL, KeyDownResult::key, {26, 44}},
    {"Ctrl+Shift+B", SDL_SCANCODE_B, SDLK_b, KMOD_LCTRL | KMOD_LSHIFT, KeyDownResult::key, {2, 48}},
    {"Ctrl+Z on a German layout", SDL_SCANCODE_Y, SDLK_z, KMOD_LCTRL, KeyDownResult::key, {26, 21}},
    {"Ctrl on a layout without Latin letters", SDL_SCANCODE_Q, 0x439, KMOD_LCTRL, KeyDownResult::key, {17, 16}},
    {"Ctrl+digit", SDL_SCANCODE_1, SDLK_1, KMOD_LCTRL, KeyDownResult::nothing, {}},
    // AltGr (Ctrl+Alt on some desktops) types through the layout.
    {"AltGr+Q", SDL_SCANCODE_Q, SDLK_q, KMOD_LCTRL | KMOD_RALT, KeyDownResult::text, {}},
    // Keys that type give their characters through the text input.
    {"letter", SDL_SCANCODE_A, SDLK_a, 0, KeyDownResult::text, {}},
    {"shifted digit", SDL_SCANCODE_2, SDLK_2, KMOD_LSHIFT, KeyDownResult::text, {}},
    {"blank", SDL_SCANCODE_SPACE, SDLK_SPACE, 0, KeyDownResult::text, {}},
    {"Shift", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT, KeyDownResult::modifier, {}},
    {"Ctrl", SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL, KeyDownResult::modifier, {}},
    {"AltGr", SDL_SCANCODE_RALT, SDLK_RALT, KMOD_RALT, KeyDownResult::modifier, {}},
    {"Num Lock", SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR, 0, KeyDownResult::modifier, {}},
};

}  // namespace

TEST(SdlKeys, KeyDownTable) {
    for (const auto& c : kKeyCases) {
        PcKey key{0xEE, 0xEE};
        KeyDownResult result = mapKeyDown(c.scancode, c.keycode, c.modifiers, &key);
        EXPECT_EQ(static_cast<int>(result), static_cast<int>(c.result)) << c.what;
        if (c.result == KeyDownResult::key && result == KeyDownResult::key) {
            EXPECT_EQ(key.character, c.key.character) << c.what;
            EXPECT_EQ(key.scanCode, c.key.scanCode) << c.what;
        }
    }
}

// SDL's scan codes and the browser's KeyboardEvent.code names are two
// independent namings of the same places: the shared table must put each
// name at SDL's number.
TEST(SdlKeys, ScanCodesAreThePlacesTheBrowserNames) {
    struct Named {
        SDL_Scancode scancode;
        const char* code;
    };
    const Named names[] = {
        {SDL_SCANCODE_A, "KeyA"},
        {SDL_SCANCODE_Z, "KeyZ"},
        {SDL_SCANCODE_1, "Digit1"},
        {SDL_SCANCODE_0, "Digit0"},
        {SDL_SCANCODE_RETURN, "Enter"},
        {SDL_SCANCODE_ESCAPE, "Escape"},
        {SDL_SCANCODE_BACKSPACE, "Backspace"},
        {SDL_SCANCODE_TAB, "Tab"},
        {SDL_SCANCODE_SPACE, "Space"},
        {SDL_SCANCODE_MINUS, "Minus"},
        {SDL_SCANCODE_EQUALS, "Equal"},
        {SDL_SCANCODE_LEFTBRACKET, "BracketLeft"},
        {SDL_SCANCODE_RIGHTBRACKET, "BracketRight"},
        {SDL_SCANCODE_BACKSLASH, "Backslash"},
        {SDL_SCANCODE_SEMICOLON, "Semicolon"},
        {SDL_SCANCODE_APOSTROPHE, "Quote"},
        {SDL_SCANCODE_GRAVE, "Backquote"},
        {SDL_SCANCODE_COMMA, "Comma"},
        {SDL_SCANCODE_PERIOD, "Period"},
        {SDL_SCANCODE_SLASH, "Slash"},
        {SDL_SCANCODE_CAPSLOCK, "CapsLock"},
        {SDL_SCANCODE_F1, "F1"},
        {SDL_SCANCODE_F12, "F12"},
        {SDL_SCANCODE_SCROLLLOCK, "ScrollLock"},
        {SDL_SCANCODE_INSERT, "Insert"},
        {SDL_SCANCODE_HOME, "Home"},
        {SDL_SCANCODE_PAGEUP, "PageUp"},
        {SDL_SCANCODE_DELETE, "Delete"},
        {SDL_SCANCODE_END, "End"},
        {SDL_SCANCODE_PAGEDOWN, "PageDown"},
        {SDL_SCANCODE_RIGHT, "ArrowRight"},
        {SDL_SCANCODE_LEFT, "ArrowLeft"},
        {SDL_SCANCODE_DOWN, "ArrowDown"},
        {SDL_SCANCODE_UP, "ArrowUp"},
        {SDL_SCANCODE_NUMLOCKCLEAR, "NumLock"},
        {SDL_SCANCODE_KP_DIVIDE, "NumpadDivide"},
        {SDL_SCANCODE_KP_MULTIPLY, "NumpadMultiply"},
        {SDL_SCANCODE_KP_MINUS, "NumpadSubtract"},
        {SDL_SCANCODE_KP_PLUS, "NumpadAdd"},
        {SDL_SCANCODE_KP_ENTER, "NumpadEnter"},
        {SDL_SCANCODE_KP_1, "Numpad1"},
        {SDL_SCANCODE_KP_9, "Numpad9"},
        {SDL_SCANCODE_KP_0, "Numpad0"},
        {SDL_SCANCODE_KP_PERIOD, "NumpadDecimal"},
        {SDL_SCANCODE_NONUSBACKSLASH, "IntlBackslash"},
        {SDL_SCANCODE_APPLICATION, "ContextMenu"},
        {SDL_SCANCODE_LCTRL, "ControlLeft"},
        {SDL_SCANCODE_LSHIFT, "ShiftLeft"},
        {SDL_SCANCODE_LALT, "AltLeft"},
        {SDL_SCANCODE_LGUI, "MetaLeft"},
        {SDL_SCANCODE_RCTRL, "ControlRight"},
        {SDL_SCANCODE_RSHIFT, "ShiftRight"},
        {SDL_SCANCODE_RALT, "AltRight"},
        {SDL_SCANCODE_RGUI, "MetaRight"},
    };
    for (const auto& n : names) {
        EXPECT_EQ(keyPlaceFromCode(n.code), static_cast<uint16_t>(n.scancode)) << n.code;
        EXPECT_EQ(keyCodeOfPlace(static_cast<uint16_t>(n.scancode)), n.code) << n.code;
    }
}

TEST(SdlKeys, ScanCodesFollowThePlaceOfTheKey) {
    EXPECT_EQ(pcScanCode(SDL_SCANCODE_Q), 16);
    EXPECT_EQ(pcScanCode(SDL_SCANCODE_A), 30);
    EXPECT_EQ(pcScanCode(SDL_SCANCODE_M), 50);
    EXPECT_EQ(pcScanCode(SDL_SCANCODE_1), 2);
    EXPECT_EQ(pcScanCode(SDL_SCANCODE_0), 11);
    EXPECT_EQ(pcScanCode(SDL_SCANCODE_SPACE), 57);
    EXPECT_EQ(pcScanCode(SDL_SCANCODE_SLASH), 53);
    EXPECT_EQ(pcScanCode(SDL_SCANCODE_NONUSBACKSLASH), 86);
    EXPECT_EQ(pcScanCode(SDL_SCANCODE_APPLICATION), 0);
}
