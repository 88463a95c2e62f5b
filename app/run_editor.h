// The one way the editor is run, whatever machine it runs on: the desktop
// program, sfxtool run, the tests and the soak all come through here.
#pragma once

#include <string>

class PlatformBackend;

// Runs the editor on the machine, with a fresh DOS drive on hostDirectory
// as its current directory and the command tail it is started with;
// returns its exit status once it has ended. Whatever else ends a run (the
// headless machine's PowerOff) passes through to the caller. Either way the
// machine in use before is in use again afterwards.
int runEditorOn(PlatformBackend& machine, const std::string& hostDirectory, const std::string& tail);
