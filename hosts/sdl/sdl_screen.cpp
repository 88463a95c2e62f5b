#include "hosts/sdl/sdl_screen.h"

#include <algorithm>

#include "machine/platform.h"

int windowScaleForDesktop(int usableWidth, int usableHeight) {
    int scale = std::min(usableWidth / kScreenWidth, usableHeight / kScreenHeight);
    return std::clamp(scale, 1, kMaxWindowScale);
}

int ScreenLayout::width() const { return kScreenWidth * scale; }
int ScreenLayout::height() const { return kScreenHeight * scale; }

ScreenLayout layoutInWindow(int drawableWidth, int drawableHeight) {
    int scale = std::max(1, std::min(drawableWidth / kScreenWidth, drawableHeight / kScreenHeight));
    // Halves rounded down on both sides keep a one-pixel surplus on the
    // right or at the bottom.
    return {scale, (drawableWidth - kScreenWidth * scale) / 2, (drawableHeight - kScreenHeight * scale) / 2};
}

ScreenPosition windowPointToScreen(const ScreenLayout& layout, int px, int py) {
    auto toScreen = [&](int p, int origin, int limit) {
        return static_cast<int16_t>(std::clamp((p - origin) / layout.scale, 0, limit - 1));
    };
    return {toScreen(px, layout.x, kScreenWidth), toScreen(py, layout.y, kScreenHeight)};
}

bool windowPointOnScreen(const ScreenLayout& layout, int px, int py) {
    return px >= layout.x && px < layout.x + layout.width() && py >= layout.y && py < layout.y + layout.height();
}
