// The mouse buttons as a host's press and release events leave them for the
// driver's next read. A PC's mouse driver reported the buttons as they were
// when the program asked; a host tells of every change as an event, and the
// program may be busy (a pause, a redraw) while several come. Between two
// reads one press of each button that no read has seen is kept: a click
// shorter than the time between two reads is still seen, once, where it was
// made, and clicks made while the program was busy do not pile up for it to
// act on long after. The desktop and the web page feed one of these.
#pragma once

#include <cstdint>

struct ButtonPresses {
    int16_t held = 0;            // the buttons down now: 1 left, 2 right, 4 middle
    int16_t unseen = 0;          // pressed since the last read
    int pressX = 0, pressY = 0;  // where the latest unseen press was made, in the host's units

    void press(int16_t bits, int x, int y) {
        held = static_cast<int16_t>(held | bits);
        unseen = static_cast<int16_t>(unseen | bits);
        pressX = x;
        pressY = y;
    }
    void release(int16_t bits) { held = static_cast<int16_t>(held & ~bits); }
    // The focus went: the host will not tell of the releases.
    void letGoAll() { held = 0; }
    // A press no read has reported: what comes after it (a key) waits.
    bool pressWaiting() const { return unseen != 0; }

    struct Report {
        int16_t buttons;  // as the driver gives them
        bool atPress;     // at the press (let go again before this read), not where the pointer is now
    };
    Report read() {
        Report report{static_cast<int16_t>(held | unseen), (unseen & ~held) != 0};
        unseen = 0;
        return report;
    }
};
