// The 640x480 screen in a desktop window: the whole-number scale, the
// letterbox and where a window point falls on the screen. Pure functions;
// the window itself is in sdl_backend, the picture in machine/ and hosts/common/shown_picture.
#pragma once

#include <cstdint>

#include "hosts/common/shown_picture.h"

// The largest scale that is still a whole number.
constexpr int kMaxWindowScale = 3;

// The window size at start: the largest whole factor (1 to kMaxWindowScale)
// at which the screen fits the usable area of the desktop.
int windowScaleForDesktop(int usableWidth, int usableHeight);

// Where the screen lies in a window of the given size (in drawable pixels):
// scaled by the largest whole factor that fits (at least 1) and centred;
// the rest is a black border. x and y are the screen's top-left corner and
// are negative when the window is smaller than the screen.
struct ScreenLayout {
    int scale;
    int x, y;
    int width() const;
    int height() const;
    bool operator==(const ScreenLayout&) const = default;
};
ScreenLayout layoutInWindow(int drawableWidth, int drawableHeight);

// The screen pixel under a point of the window (in drawable pixels),
// limited to 0..639 and 0..479: a point on the border gives the nearest
// edge pixel.
ScreenPosition windowPointToScreen(const ScreenLayout& layout, int px, int py);
// Whether a point of the window (in drawable pixels) lies on the screen and
// not on the border around it.
bool windowPointOnScreen(const ScreenLayout& layout, int px, int py);
