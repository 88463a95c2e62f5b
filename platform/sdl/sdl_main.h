// The desktop machine: an SDL2 window, the mouse and keyboard, and an
// emulated OPL2 that you hear.
#pragma once

// Runs the editor on the desktop with the program's arguments as its command
// tail; returns the exit status.
int runEditorOnDesktop(int argc, char** argv);
