// The desktop machine: an SDL2 window, the mouse and keyboard, and an
// emulated OPL2 that you hear.
#pragma once

#include <functional>
#include <string>

class SdlBackend;

// Runs the editor on the desktop with the program's arguments as its command
// tail; returns the exit status.
int runEditorOnDesktop(int argc, char** argv);

struct DesktopRun {
    std::string commandTail;
    // Called once the window and the sound are open, before the editor
    // starts (benchmarks hook in here).
    std::function<void(SdlBackend&)> onOpened;
};
int runEditorOnDesktop(const DesktopRun& run);
