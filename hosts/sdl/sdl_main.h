// The desktop machine's life: SDL's video on a real display, the window and
// the sound opened, a program run on the machine, everything closed again.
#pragma once

#include <functional>
#include <string>

class SdlBackend;

struct DesktopRun {
    // Called once the window and the sound are open, before the program
    // starts (benchmarks hook in here).
    std::function<void(SdlBackend&)> onOpened;
};

// Opens the desktop machine and runs the program on it (the editor's runner);
// returns the program's exit status, or 1 with a message on stderr when
// there is no window to be had or the program failed.
int runOnDesktop(const DesktopRun& run, const std::function<int(SdlBackend&)>& program);
