// Placeholder until the desktop backend lands: start-up on the headless
// machine.
#include "platform/sdl/sdl_main.h"

#include <cstdio>

#include "platform/headless/headless_run.h"

int runEditorOnDesktop(int argc, char** argv) {
    HeadlessBackend machine;
    for (int i = 1; i < argc; ++i) machine.tail += (i > 1 ? " " : "") + std::string(argv[i]);
    HeadlessRunResult r = runEditorHeadless(machine, ".");
    for (const auto& line : machine.consoleLines) std::fprintf(stderr, "%s\n", line.c_str());
    std::fprintf(stderr, "sfxed: the desktop window is not built yet; start-up ran headless\n");
    return r.status;
}
