#include "hosts/sdl/sdl_main.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "hosts/sdl/quiet_stderr.h"
#include "hosts/sdl/sdl_backend.h"

namespace {

// Starts SDL's video on a real display. SDL would fall back to its
// off-screen driver, which shows nothing; unless SDL_VIDEODRIVER asks for
// one by name, only the drivers of a display count.
bool startVideo(std::string* reason) {
    QuietStderr quiet;
    if (SDL_Init(0) != 0) {
        *reason = SDL_GetError();
        return false;
    }
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (chosen != nullptr && *chosen != '\0') {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
        *reason = SDL_GetError();
        return false;
    }
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* name = SDL_GetVideoDriver(i);
        if (std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0 || std::strcmp(name, "evdev") == 0)
            continue;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, name);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
        if (!reason->empty()) *reason += ", ";
        *reason += SDL_GetError();
    }
    if (reason->empty()) *reason = "no display driver";
    return false;
}

// The display SDL was to open, for the message that it could not: " on
// DISPLAY=:1", or why there was none.
std::string displayTried() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    bool hasX = x != nullptr && *x != '\0', hasWayland = wayland != nullptr && *wayland != '\0';
    if (!hasX && !hasWayland) return ": no display is set (DISPLAY and WAYLAND_DISPLAY are empty)";
    std::string tried = " on ";
    if (hasWayland) tried += std::string("WAYLAND_DISPLAY=") + wayland;
    if (hasX) tried += (hasWayland ? ", DISPLAY=" : "DISPLAY=") + std::string(x);
    return tried;
}

}  // namespace

int runOnDesktop(const DesktopRun& run, const std::function<int(SdlBackend&)>& program) {
    std::string reason;
    if (!startVideo(&reason)) {
        std::fprintf(stderr, "sfxed: cannot open a window%s: %s\n", displayTried().c_str(), reason.c_str());
        SDL_Quit();
        return 1;
    }
    int status = 1;
    {
        SdlBackend machine;
        std::string error;
        if (!machine.openWindow(&error)) {
            std::fprintf(stderr, "sfxed: cannot open a window: %s\n", error.c_str());
        } else {
            // The sound opens once the window shows its first picture.
            if (run.onOpened) run.onOpened(machine);
            try {
                status = program(machine);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "sfxed: %s\n", e.what());
            }
            machine.finish();
        }
    }
    SDL_Quit();
    return status;
}
