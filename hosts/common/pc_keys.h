// The PC keyboard as a modern keyboard gives it: what one key press puts
// into the type-ahead buffer. Keys are named by their place on the
// keyboard, as the USB HID usage of the keyboard page: SDL's scan codes are
// these numbers, and a browser's KeyboardEvent.code names the same places
// ("KeyA", "Numpad7", "ArrowUp"). Both the desktop and the web backend map
// keys through this one table; pure functions, checked without a window.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "machine/keyboard_buffer.h"

// What a key-down gives by itself.
enum class KeyDownResult {
    key,       // *key is the PC key (Enter, Esc, an arrow, the keypad, Ctrl+letter...)
    text,      // a key that types: its characters come with the text it types
    nothing,   // gives nothing, and the text it may type is dropped (Ctrl+digit...)
    modifier,  // Shift, Ctrl, Alt...: changes nothing about the text that follows
};

struct KeyModifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;  // Alt or AltGr
};

// The HID usage of the place a KeyboardEvent.code names; 0 for a name the
// table does not know.
uint16_t keyPlaceFromCode(std::string_view code);
// The KeyboardEvent.code of a place; empty for one the table does not know.
std::string_view keyCodeOfPlace(uint16_t usage);

// The keypad counts as the PC keypad with Num Lock on, whatever the host's
// Num Lock says. layoutLetter is the letter 'a' to 'z' the layout puts on
// the key, or 0 when it puts none there.
KeyDownResult mapKeyDown(uint16_t usage, char layoutLetter, KeyModifiers modifiers, PcKey* key);

// The scan code of the PC key at the place (US layout); 0 when the PC had
// no such key.
uint8_t pcScanCode(uint16_t usage);

// The keys a piece of typed text gives (UTF-8). Each character of the ASCII
// range 32 to 126 gives itself with the scan code of the key that typed it;
// other characters (no glyph in the PC's font) give nothing.
std::vector<PcKey> mapTextInput(const std::string& utf8, uint8_t scanCode);
