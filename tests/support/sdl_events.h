// Events the tests of the desktop backend put into SDL's queue, as a user
// at the window would make them.
#pragma once

#include <SDL.h>

inline void pushMouseButton(Uint32 type, Uint8 which, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = which;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}
