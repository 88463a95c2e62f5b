#include "machine/pc.h"

#include <algorithm>

namespace {
constexpr int64_t kHundredthsPerDay = 24LL * 3600 * 100;
}

PcMachine::PcMachine() {
    bus.attach(kOplAddressPort, kOplDataPort, opl);
    bus.attach(kMixerIndexPort, kMixerDataPort, mixer);
    opl.clock = [this] { return clockNowMs(); };
}

// ------------------------------------------------------------------ ports

void PcMachine::portWrite(uint16_t port, uint8_t value) {
    ++activityCount;
    if (portLogTo) portLogTo->record({true, port, value});
    bus.write(port, value);
}

uint8_t PcMachine::portRead(uint16_t port) {
    ++activityCount;
    if (portLogTo) portLogTo->record({false, port, 0});
    return bus.read(port);
}

// -------------------------------------------------------------------- DOS

int32_t PcMachine::timeOfDay() {
    ++activityCount;
    // The BIOS counts hundredths of a second since midnight.
    return static_cast<int32_t>((readClockMs() / 10) % kHundredthsPerDay);
}

void PcMachine::writeLineToConsole(const std::string& text) {
    ++activityCount;
    showConsoleLine(text);
}

// ---------------------------------------------------------------- display

void PcMachine::setDisplayMode(DisplayMode m) {
    ++activityCount;
    mode = m;
    // Entering the graphics mode clears the screen. The text mode leaves the
    // last picture in memory, so that a screenshot taken after the program
    // ended still shows what was on the screen.
    if (m == DisplayMode::graphics640x480x16) std::fill(screen.begin(), screen.end(), 0);
}

uint8_t* PcMachine::pixels() {
    // The program draws through this pointer.
    ++activityCount;
    return screen.data();
}

// ------------------------------------------------------------ mouse driver

bool PcMachine::mouseReset() {
    ++activityCount;
    hideLevel = 1;
    return mousePresent;
}

void PcMachine::mouseShow() {
    ++activityCount;
    // A show never takes the pointer above visible.
    if (hideLevel > 0) --hideLevel;
}

void PcMachine::mouseHide() {
    ++activityCount;
    ++hideLevel;
}

void PcMachine::mouseRead(int16_t* buttons, int16_t* x, int16_t* y) {
    updateMouse();
    ++mouseReads;
    *buttons = mouseButtons;
    *x = mouseX;
    *y = mouseY;
}

// --------------------------------------------------------- keyboard buffer

bool PcMachine::keyboardTake(uint8_t* character, uint8_t* scanCode) {
    updateKeyboard();
    ++keyboardReads;
    PcKey key;
    if (!keys.pop(&key)) return false;
    ++activityCount;
    ++keysTaken;
    *character = key.character;
    *scanCode = key.scanCode;
    return true;
}

void PcMachine::keyboardFlush() {
    ++activityCount;
    beforeKeyboardFlush();
    keys.clear();
    ++flushes;
}
