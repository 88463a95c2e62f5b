// The parameter panel: for each of the 24 value bars, the inside cleared, a
// bar whose length shows the value, and the value as text over it.
#include "editor/panel.h"

#include <algorithm>
#include <string>

#include "editor/main_screen.h"
#include "screen/graphics.h"
#include "bank/rounding.h"

int32_t barLength(int control, int32_t value) {
    const ControlSpec& c = kControls[control];
    // Formed in double precision: a value from a hand-edited bank (up to
    // 32767, or below 0) times 168 does not fit 16 bits.
    const double scale = c.panel.scale;
    const double length = roundHalfEven(c.panel.rule == ScaleRule::multiply ? value * scale : value / scale);
    const int16_t cap = c.geometry.cap;
    if (length > cap) return cap;
    return static_cast<int32_t>(std::max(length, -2147483648.0));
}

namespace {

// A number as the editor shows it: a blank in front when it is not negative.
std::string valueText(int16_t v) { return (v >= 0 ? " " : "") + std::to_string(v); }

void drawValue(int index) {
    const ControlGeometry& g = kControls[index].geometry;
    const ScreenBox& bar = g.box.valueBar;
    const int16_t left = static_cast<int16_t>(bar.x1 + 1);
    const int16_t top = static_cast<int16_t>(bar.y1 + 1);
    const int16_t bottom = static_cast<int16_t>(bar.y2 - 1);
    fillBox(left, top, static_cast<int16_t>(bar.x2 - 1), bottom, panelColour);

    const int16_t v = controlValue(kControls[index]);
    // A negative length (only a hand-edited bank holds a negative value)
    // reaches left of the inside, over the arrow box, and is never cleared:
    // the bar rule is kept as it is. fillBox clips at the screen edge, so
    // the far end is kept just beyond it.
    const int32_t end = std::max<int32_t>(left + barLength(index, v), -1);
    fillBox(left, top, static_cast<int16_t>(end), bottom, barColour);
    drawText(g.textX, g.textY, valueText(v), valueColour);
}

}  // namespace

void drawPanel() {
    for (int index : kPanelOrder) drawValue(index);
}
