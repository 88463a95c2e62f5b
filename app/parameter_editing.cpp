#include "app/parameter_editing.h"

#include "editor/main_screen.h"
#include "screen/input.h"
#include "sound/effect_table.h"
#include "sound/rounding.h"

namespace {

bool insideRow(const ScreenBox& b, int16_t y) { return b.y1 < y && y < b.y2; }
bool insideColumns(const ScreenBox& b, int16_t x) { return b.x1 <= x && x <= b.x2; }

int16_t& valueOf(const ControlSpec& c) {
    if (c.field == 0) return currentEffect;
    return effectField(EffectTable[currentEffect], c.field);
}

}  // namespace

void controlClickTest(int control, int16_t x, int16_t y) {
    const ControlSpec& c = kControls[control];
    if (!insideRow(c.box.valueBar, y)) return;
    int16_t& v = valueOf(c);
    if (insideColumns(c.box.leftArrow, x)) {
        if (v > 0) --v;
    } else if (insideColumns(c.box.rightArrow, x)) {
        if (v < c.upperLimit) ++v;
    } else if (insideColumns(c.box.valueBar, x)) {
        // The offset is divided (or multiplied) in double precision by the
        // single-precision scale and rounded half to even.
        double d = static_cast<double>(x - c.box.valueBar.x1);
        double scale = static_cast<double>(c.editScale);
        int16_t n = roundToInt16(c.editRule == ScaleRule::divide ? d / scale : d * scale);
        if (c.editLimit && n > c.upperLimit) n = c.upperLimit;
        v = n;
    }
}

void fxNumberSelectorTest(int16_t x, int16_t y) { controlClickTest(kFxNumberSelector, x, y); }

void parameterControlTests() {
    for (int control : kEditTestOrder) controlClickTest(control, MouseState.x, MouseState.y);
}
