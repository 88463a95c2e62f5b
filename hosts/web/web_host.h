// The browser's side of the web machine: what the page (hosts/web/page)
// provides to the program through hosts/web/web_host.js. Each call is a
// plain C function, so that the compiled program sees the page as it sees
// any other host.
#pragma once

#include <cstddef>
#include <cstdint>

// One input event of the page, in the order the page saw them.
struct WebEvent {
    enum Kind : int32_t { none = 0, pointer = 1, keyDown = 2, focusLost = 3 };
    int32_t kind;
    int32_t x, y;       // pointer: the screen pixel under it, 0..639 and 0..479
    int32_t buttons;    // pointer: 1 left, 2 right, 4 middle, summed
    int32_t modifiers;  // keyDown: 1 Shift, 2 Ctrl, 4 Alt or AltGr
    char code[32];      // keyDown: KeyboardEvent.code
    char key[16];       // keyDown: KeyboardEvent.key (UTF-8), what the layout types
};
constexpr int32_t kWebShift = 1, kWebCtrl = 2, kWebAlt = 4;

extern "C" {
// Takes the page's oldest input event; false when there is none.
bool sfxHostNextEvent(WebEvent* event);
// Gives the browser its turn until an input event comes or timeoutMs have
// passed (the browser may wake the program later). forInput: the program
// waits for input, not for the time to move on. Its state stays as it is
// meanwhile.
void sfxHostWait(int32_t timeoutMs, bool forInput);
// Puts rows top to bottom of the picture (640 pixels a row, RGBA bytes)
// on the page's canvas.
void sfxHostPresent(const uint32_t* rgba, int32_t top, int32_t bottom);
// Hands register writes to the chip in the audio worklet: count pairs of
// (register, value) bytes, in order; and the mixer's gains on its output.
void sfxHostChipWrites(const uint8_t* pairs, int32_t count);
void sfxHostChipGains(float left, float right);
// Copies the drive's files into the browser's lasting storage and waits
// until that is done; false when it failed.
bool sfxHostKeepDrive();
void sfxHostConsoleLine(const char* text);
// The loaded bank's name ("" for none), for the page's title.
void sfxHostBankName(const char* name);
// The program has ended with the status.
void sfxHostEnded(int32_t status);
// A bank the page hands the editor (its undo and sound tools): true and the
// 26 records, each 23 int16_t fields in their order, when one is waiting.
bool sfxHostOfferedBank(int16_t* records);
}

// The layout web_host.js fills.
static_assert(offsetof(WebEvent, code) == 20 && offsetof(WebEvent, key) == 52, "web_host.js writes these offsets");
