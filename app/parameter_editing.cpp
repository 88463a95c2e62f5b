#include "app/parameter_editing.h"

#include "editor/main_screen.h"
#include "screen/input.h"
#include "bank/rounding.h"

namespace {

bool insideRow(const ScreenBox& b, int16_t y) { return b.y1 < y && y < b.y2; }
bool insideColumns(const ScreenBox& b, int16_t x) { return b.x1 <= x && x <= b.x2; }

}  // namespace

void controlClickTest(int control, int16_t x, int16_t y) {
    const ArrowBarControl& box = kControls[control].geometry.box;
    const EditRule& rule = kControls[control].edit;
    if (!insideRow(box.valueBar, y)) return;
    int16_t& v = controlValue(kControls[control]);
    if (insideColumns(box.leftArrow, x)) {
        if (v > 0) --v;
    } else if (insideColumns(box.rightArrow, x)) {
        if (v < rule.upperLimit) ++v;
    } else if (insideColumns(box.valueBar, x)) {
        // The offset is divided (or multiplied) in double precision by the
        // single-precision scale and rounded half to even.
        double d = static_cast<double>(x - box.valueBar.x1);
        double scale = static_cast<double>(rule.scale);
        int16_t n = roundToInt16(rule.rule == ScaleRule::divide ? d / scale : d * scale);
        if (rule.limitAfter && n > rule.upperLimit) n = rule.upperLimit;
        v = n;
    }
}

void fxNumberSelectorTest(int16_t x, int16_t y) { controlClickTest(kFxNumberSelector, x, y); }

void parameterControlTests() {
    for (int control : kEditTestOrder) controlClickTest(control, MouseState.x, MouseState.y);
}
