#include "hosts/sdl/sdl_keys.h"

uint8_t pcScanCode(SDL_Scancode scancode) { return pcScanCode(static_cast<uint16_t>(scancode)); }

KeyDownResult mapKeyDown(SDL_Scancode scancode, SDL_Keycode keycode, uint16_t modifiers, PcKey* key) {
    char layoutLetter = keycode >= SDLK_a && keycode <= SDLK_z ? static_cast<char>(keycode) : 0;
    KeyModifiers held;
    held.shift = (modifiers & KMOD_SHIFT) != 0;
    held.ctrl = (modifiers & KMOD_CTRL) != 0;
    held.alt = (modifiers & (KMOD_ALT | KMOD_MODE)) != 0;
    return mapKeyDown(static_cast<uint16_t>(scancode), layoutLetter, held, key);
}
