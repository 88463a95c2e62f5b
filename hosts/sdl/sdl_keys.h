// The PC keyboard as the desktop's keys give it: SDL's scan codes are the
// HID usages of hosts/common/pc_keys.h, so these are that table's mapping with
// SDL's key codes and modifier bits.
#pragma once

#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <cstdint>

#include "hosts/common/pc_keys.h"

// See mapKeyDown in hosts/common/pc_keys.h: the layout's letter is the key
// code's when it is one of a to z.
KeyDownResult mapKeyDown(SDL_Scancode scancode, SDL_Keycode keycode, uint16_t modifiers, PcKey* key);

// The scan code of the PC key at the place of this key (US layout);
// 0 when the PC had no such key.
uint8_t pcScanCode(SDL_Scancode scancode);
