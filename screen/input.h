// Mouse and keyboard input: the mouse driver's four requests, the poll that
// folds a key and the buttons into one input code, and the waits.
#pragma once

#include <cstdint>

struct MouseStateRecord {
    int16_t x;
    int16_t y;
    int16_t buttons;  // 1 left, 2 right, 4 middle, summed
};
extern MouseStateRecord MouseState;

constexpr int16_t kMouseDetect = 0;
constexpr int16_t kMouseShow = 1;
constexpr int16_t kMouseHide = 2;
constexpr int16_t kMouseRead = 3;

// Input codes.
constexpr int16_t kInputNone = 0;
constexpr int16_t kInputLeftButton = 1;
constexpr int16_t kInputRightButton = 2;
constexpr int16_t kKeyEnter = 13;
constexpr int16_t kKeyEsc = 27;
constexpr int16_t kKeyBackspace = 8;
constexpr int16_t kKeyUp = -72;
constexpr int16_t kKeyDown = -80;
constexpr int16_t kKeyLeft = -75;
constexpr int16_t kKeyRight = -77;

void mouseService(int16_t request);
int16_t pollInput();
void waitForRelease();
void flushKeyboard();
