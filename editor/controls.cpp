// The control table. Every control is an arrow-bar control laid out from its
// column's origin; the geometry follows from where its left arrow box lies
// and how wide its value bar is.
#include "editor/controls.h"

#include <string_view>

#include "sound/effect_table.h"

namespace {

constexpr int kArrowSize = 20;               // an arrow box is 20 x 20, and so is every row's height
constexpr int kWideBar = 170;                // the Fx number selector and the wide controls
constexpr int kNarrowBar = 60;               // a modulator or carrier control
constexpr int kLabelAbove = 9;               // a label stands 9 pixels above its control
constexpr int kGlyphInX = 7, kGlyphInY = 6;  // an arrow glyph within its box
constexpr int kTextInX = 20, kTextInY = 4;   // the value text within the value bar

// The left column's origin; the Fx number selector stands 40 below it.
constexpr int kLeftColumnX = 60, kLeftColumnY = 50;
// The right column's origin and the distance of its rows; a carrier control
// stands 110 to the right of the modulator control of its row.
constexpr int kRightColumnX = 330, kRightColumnY = 50;
constexpr int kRowSpacing = 30;
constexpr int kCarrierOffset = 110;

constexpr ScreenBox screenBox(int x1, int y1, int x2, int y2) {
    return {static_cast<int16_t>(x1), static_cast<int16_t>(y1), static_cast<int16_t>(x2), static_cast<int16_t>(y2)};
}

// A control whose left arrow box has its top left corner at (x, y).
constexpr ControlGeometry arrowBar(const char* label, int x, int y, int barWidth) {
    const int barX = x + kArrowSize, rightX = barX + barWidth, bottom = y + kArrowSize;
    ControlGeometry g{};
    g.label = label;
    g.labelX = static_cast<int16_t>(x);
    g.labelY = static_cast<int16_t>(y - kLabelAbove);
    g.box = {screenBox(x, y, barX, bottom), screenBox(barX, y, rightX, bottom),
             screenBox(rightX, y, rightX + kArrowSize, bottom)};
    g.leftGlyphX = static_cast<int16_t>(x + kGlyphInX);
    g.leftGlyphY = static_cast<int16_t>(y + kGlyphInY);
    g.rightGlyphX = static_cast<int16_t>(rightX + kGlyphInX);
    g.rightGlyphY = static_cast<int16_t>(y + kGlyphInY);
    g.textX = static_cast<int16_t>(barX + kTextInX);
    g.textY = static_cast<int16_t>(y + kTextInY);
    g.cap = static_cast<int16_t>(barWidth - 2);
    return g;
}

enum class Column { wide, modulator, carrier };

// A control of the right column in row 0 ("Connection") to 13 ("Channel").
constexpr ControlGeometry rightColumn(const char* label, Column column, int row) {
    const int x = kRightColumnX + (column == Column::carrier ? kCarrierOffset : 0);
    return arrowBar(label, x, kRightColumnY + kRowSpacing * row, column == Column::wide ? kWideBar : kNarrowBar);
}

// Original, "The Modulator Attack control's right arrow stands a pixel
// further right": its right glyph stands one pixel further right than every
// other arrow glyph.
constexpr ControlGeometry rightGlyphOneFurther(ControlGeometry g) {
    ++g.rightGlyphX;
    return g;
}

constexpr EditRule divideBy(int16_t upperLimit, float scale) { return {upperLimit, scale, ScaleRule::divide}; }
constexpr PanelRule times(float scale) { return {scale, ScaleRule::multiply}; }

}  // namespace

// The constants 6.8, 6.099, 0.93 and 0.92 are single-precision values; the
// products and quotients are formed in double precision.
constexpr ControlSpec kControls[kControlCount] = {
    {.name = "Fx number selector",
     .field = 0,
     .geometry = arrowBar("Fx number", kLeftColumnX, kLeftColumnY + 40, kWideBar),
     .edit = {.upperLimit = 25, .scale = 6.8f, .rule = ScaleRule::divide, .limitAfter = true},
     .panel = times(6.8f)},
    {.name = "Connection control",
     .field = 19,
     .geometry = rightColumn("Connection", Column::wide, 0),
     .edit = divideBy(1, 168.0f),
     .panel = times(168.0f)},
    {.name = "Frequency Number control",
     .field = 17,
     .geometry = rightColumn("Frequency Number ", Column::wide, 1),
     .edit = {.upperLimit = 1023, .scale = 6.099f, .rule = ScaleRule::multiply, .limitAfter = true},
     .panel = {.scale = 6.099f, .rule = ScaleRule::divide}},
    {.name = "Octave control",
     .field = 18,
     .geometry = rightColumn("Octave", Column::wide, 2),
     .edit = divideBy(7, 24.0f),
     .panel = times(24.0f)},
    {.name = "Modulator Multiplier control",
     .field = 5,
     .geometry = rightColumn("Multiplier", Column::modulator, 3),
     .edit = divideBy(15, 4.0f),
     .panel = times(4.0f)},
    {.name = "Carrier Multiplier control",
     .field = 6,
     .geometry = rightColumn("Multiplier", Column::carrier, 3),
     .edit = divideBy(15, 4.0f),
     .panel = times(4.0f)},
    {.name = "Modulator Wave Form control",
     .field = 22,
     .geometry = rightColumn("Wave Form", Column::modulator, 4),
     .edit = divideBy(3, 20.0f),
     .panel = times(20.0f)},
    {.name = "Carrier Wave Form control",
     .field = 23,
     .geometry = rightColumn("Wave Form", Column::carrier, 4),
     .edit = divideBy(3, 20.0f),
     .panel = times(20.0f)},
    {.name = "Modulator Vibrato control",
     .field = 3,
     .geometry = rightColumn("Vibrato", Column::modulator, 5),
     .edit = divideBy(1, 60.0f),
     .panel = times(60.0f)},
    {.name = "Carrier Vibrato control",
     .field = 4,
     .geometry = rightColumn("Vibrato", Column::carrier, 5),
     .edit = divideBy(1, 60.0f),
     .panel = times(60.0f)},
    {.name = "FeedBack control",
     .field = 20,
     .geometry = rightColumn("FeedBack", Column::wide, 6),
     .edit = divideBy(7, 24.0f),
     .panel = times(24.0f)},
    {.name = "Modulator Attack control",
     .field = 9,
     .geometry = rightGlyphOneFurther(rightColumn("Attack", Column::modulator, 7)),
     .edit = divideBy(15, 4.0f),
     .panel = times(4.0f)},
    {.name = "Carrier Attack control",
     .field = 10,
     .geometry = rightColumn("Attack", Column::carrier, 7),
     .edit = divideBy(15, 4.0f),
     .panel = times(4.0f)},
    {.name = "Modulator Decay control",
     .field = 11,
     .geometry = rightColumn("Decay", Column::modulator, 8),
     .edit = divideBy(15, 4.0f),
     .panel = times(4.0f)},
    {.name = "Carrier Decay control",
     .field = 12,
     .geometry = rightColumn("Decay", Column::carrier, 8),
     .edit = divideBy(15, 4.0f),
     .panel = times(4.0f)},
    {.name = "Modulator Sustain control",
     .field = 13,
     .geometry = rightColumn("Sustain", Column::modulator, 9),
     .edit = divideBy(15, 4.0f),
     .panel = times(4.0f)},
    {.name = "Carrier Sustain control",
     .field = 14,
     .geometry = rightColumn("Sustain", Column::carrier, 9),
     .edit = divideBy(15, 4.0f),
     .panel = times(4.0f)},
    {.name = "Modulator Release control",
     .field = 15,
     .geometry = rightColumn("Release", Column::modulator, 10),
     .edit = divideBy(15, 4.0f),
     .panel = times(4.0f)},
    {.name = "Carrier Release control",
     .field = 16,
     .geometry = rightColumn("Release", Column::carrier, 10),
     .edit = divideBy(15, 4.0f),
     .panel = times(4.0f)},
    {.name = "Modulator Tremolo control",
     .field = 1,
     .geometry = rightColumn("Tremolo", Column::modulator, 11),
     .edit = divideBy(1, 60.0f),
     .panel = times(60.0f)},
    {.name = "Carrier Tremolo control",
     .field = 2,
     .geometry = rightColumn("Tremolo", Column::carrier, 11),
     .edit = divideBy(1, 60.0f),
     .panel = times(60.0f)},
    // A click sets the attenuation by 0.93 and the panel draws it by 0.92,
    // not by one scale both ways; together they end the bar within a column
    // of the click.
    {.name = "Modulator Attenuation control",
     .field = 7,
     .geometry = rightColumn("Attenuation", Column::modulator, 12),
     .edit = divideBy(63, 0.93f),
     .panel = times(0.92f)},
    {.name = "Carrier Attenuation control",
     .field = 8,
     .geometry = rightColumn("Attenuation", Column::carrier, 12),
     .edit = divideBy(63, 0.93f),
     .panel = times(0.92f)},
    {.name = "Channel control",
     .field = 21,
     .geometry = rightColumn("Channel", Column::wide, 13),
     .edit = divideBy(8, 21.0f),
     .panel = times(21.0f)},
};
static_assert(kControls[kFxNumberSelector].field == 0);

namespace {

// The index of the control of that name, or -1 (which the checks below
// refuse).
constexpr int controlNamed(std::string_view name) {
    for (int i = 0; i < kControlCount; ++i)
        if (name == kControls[i].name) return i;
    return -1;
}

}  // namespace

constexpr int kEditTestOrder[kParameterControlCount] = {
    controlNamed("Modulator Tremolo control"),
    controlNamed("Carrier Tremolo control"),
    controlNamed("Modulator Vibrato control"),
    controlNamed("Carrier Vibrato control"),
    controlNamed("Modulator Attack control"),
    controlNamed("Carrier Attack control"),
    controlNamed("Modulator Decay control"),
    controlNamed("Carrier Decay control"),
    controlNamed("Modulator Sustain control"),
    controlNamed("Carrier Sustain control"),
    controlNamed("Modulator Release control"),
    controlNamed("Carrier Release control"),
    controlNamed("Frequency Number control"),
    controlNamed("Octave control"),
    controlNamed("Modulator Multiplier control"),
    controlNamed("Carrier Multiplier control"),
    controlNamed("Modulator Attenuation control"),
    controlNamed("Carrier Attenuation control"),
    controlNamed("Modulator Wave Form control"),
    controlNamed("Carrier Wave Form control"),
    controlNamed("Connection control"),
    controlNamed("FeedBack control"),
    controlNamed("Channel control"),
};

constexpr int kPanelOrder[kControlCount] = {
    controlNamed("Modulator Tremolo control"),
    controlNamed("Carrier Tremolo control"),
    controlNamed("Modulator Vibrato control"),
    controlNamed("Carrier Vibrato control"),
    controlNamed("Modulator Multiplier control"),
    controlNamed("Carrier Multiplier control"),
    controlNamed("Modulator Attenuation control"),
    controlNamed("Carrier Attenuation control"),
    controlNamed("Modulator Attack control"),
    controlNamed("Carrier Attack control"),
    controlNamed("Modulator Decay control"),
    controlNamed("Carrier Decay control"),
    controlNamed("Modulator Sustain control"),
    controlNamed("Carrier Sustain control"),
    controlNamed("Modulator Release control"),
    controlNamed("Carrier Release control"),
    controlNamed("Frequency Number control"),
    controlNamed("Octave control"),
    controlNamed("FeedBack control"),
    controlNamed("Connection control"),
    controlNamed("Modulator Wave Form control"),
    controlNamed("Carrier Wave Form control"),
    controlNamed("Channel control"),
    controlNamed("Fx number selector"),
};

namespace {

// True when order names each control of kControls exactly once, leaving out
// only the one named by except (-1 for none).
template <int N>
constexpr bool namesEachControlOnce(const int (&order)[N], int except) {
    int seen[kControlCount] = {};
    for (int c : order) {
        if (c < 0 || c >= kControlCount || c == except) return false;
        ++seen[c];
    }
    for (int c = 0; c < kControlCount; ++c)
        if (seen[c] != (c == except ? 0 : 1)) return false;
    return true;
}

constexpr bool fieldsEachOnce() {
    int seen[kFieldCount + 1] = {};
    for (const ControlSpec& c : kControls) {
        if (c.field < 0 || c.field > kFieldCount) return false;
        ++seen[c.field];
    }
    for (int count : seen)
        if (count != 1) return false;
    return true;
}

}  // namespace

// The click tests and the panel go over the same controls, each once.
static_assert(namesEachControlOnce(kPanelOrder, -1));
static_assert(namesEachControlOnce(kEditTestOrder, kFxNumberSelector));
static_assert(fieldsEachOnce());

int16_t& controlValue(const ControlSpec& c) {
    if (c.field == 0) return currentEffect;
    return effectField(EffectTable[currentEffect], c.field);
}
