// The control table against the layout the main screen is drawn to: every
// box, label and glyph where the screen's table puts it, each control on
// the field its name says.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "editor/controls.h"
#include "sound/effect_table.h"

namespace {

bool operator==(const ScreenBox& a, const ScreenBox& b) {
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}

// "Modulator Wave Form control" -> "modwaveform", "FeedBack control" ->
// "feedback": the field's name without regard to case.
std::string fieldNameOf(std::string control) {
    control = control.substr(0, control.rfind(" control"));
    if (control.rfind("Modulator ", 0) == 0) control = "mod" + control.substr(10);
    if (control.rfind("Carrier ", 0) == 0) control = "car" + control.substr(8);
    std::string name;
    for (char c : control)
        if (c != ' ') name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

TEST(Controls, GeometryIsTheScreensTable) {
    struct Row {
        const char* name;
        int labelX, labelY;
        ScreenBox leftArrow;
        int leftGlyphX, leftGlyphY;
        ScreenBox valueBar, rightArrow;
        int rightGlyphX, rightGlyphY;
    } rows[] = {
        {"Fx number selector", 60, 81, {60, 90, 80, 110}, 67, 96, {80, 90, 250, 110}, {250, 90, 270, 110}, 257, 96},
        {"Connection control", 330, 41, {330, 50, 350, 70}, 337, 56, {350, 50, 520, 70}, {520, 50, 540, 70}, 527, 56},
        {"Frequency Number control",
         330,
         71,
         {330, 80, 350, 100},
         337,
         86,
         {350, 80, 520, 100},
         {520, 80, 540, 100},
         527,
         86},
        {"Octave control",
         330,
         101,
         {330, 110, 350, 130},
         337,
         116,
         {350, 110, 520, 130},
         {520, 110, 540, 130},
         527,
         116},
        {"Modulator Multiplier control",
         330,
         131,
         {330, 140, 350, 160},
         337,
         146,
         {350, 140, 410, 160},
         {410, 140, 430, 160},
         417,
         146},
        {"Carrier Multiplier control",
         440,
         131,
         {440, 140, 460, 160},
         447,
         146,
         {460, 140, 520, 160},
         {520, 140, 540, 160},
         527,
         146},
        {"Modulator Wave Form control",
         330,
         161,
         {330, 170, 350, 190},
         337,
         176,
         {350, 170, 410, 190},
         {410, 170, 430, 190},
         417,
         176},
        {"Carrier Wave Form control",
         440,
         161,
         {440, 170, 460, 190},
         447,
         176,
         {460, 170, 520, 190},
         {520, 170, 540, 190},
         527,
         176},
        {"Modulator Vibrato control",
         330,
         191,
         {330, 200, 350, 220},
         337,
         206,
         {350, 200, 410, 220},
         {410, 200, 430, 220},
         417,
         206},
        {"Carrier Vibrato control",
         440,
         191,
         {440, 200, 460, 220},
         447,
         206,
         {460, 200, 520, 220},
         {520, 200, 540, 220},
         527,
         206},
        {"FeedBack control",
         330,
         221,
         {330, 230, 350, 250},
         337,
         236,
         {350, 230, 520, 250},
         {520, 230, 540, 250},
         527,
         236},
        {"Modulator Attack control",
         330,
         251,
         {330, 260, 350, 280},
         337,
         266,
         {350, 260, 410, 280},
         {410, 260, 430, 280},
         418,
         266},
        {"Carrier Attack control",
         440,
         251,
         {440, 260, 460, 280},
         447,
         266,
         {460, 260, 520, 280},
         {520, 260, 540, 280},
         527,
         266},
        {"Modulator Decay control",
         330,
         281,
         {330, 290, 350, 310},
         337,
         296,
         {350, 290, 410, 310},
         {410, 290, 430, 310},
         417,
         296},
        {"Carrier Decay control",
         440,
         281,
         {440, 290, 460, 310},
         447,
         296,
         {460, 290, 520, 310},
         {520, 290, 540, 310},
         527,
         296},
        {"Modulator Sustain control",
         330,
         311,
         {330, 320, 350, 340},
         337,
         326,
         {350, 320, 410, 340},
         {410, 320, 430, 340},
         417,
         326},
        {"Carrier Sustain control",
         440,
         311,
         {440, 320, 460, 340},
         447,
         326,
         {460, 320, 520, 340},
         {520, 320, 540, 340},
         527,
         326},
        {"Modulator Release control",
         330,
         341,
         {330, 350, 350, 370},
         337,
         356,
         {350, 350, 410, 370},
         {410, 350, 430, 370},
         417,
         356},
        {"Carrier Release control",
         440,
         341,
         {440, 350, 460, 370},
         447,
         356,
         {460, 350, 520, 370},
         {520, 350, 540, 370},
         527,
         356},
        {"Modulator Tremolo control",
         330,
         371,
         {330, 380, 350, 400},
         337,
         386,
         {350, 380, 410, 400},
         {410, 380, 430, 400},
         417,
         386},
        {"Carrier Tremolo control",
         440,
         371,
         {440, 380, 460, 400},
         447,
         386,
         {460, 380, 520, 400},
         {520, 380, 540, 400},
         527,
         386},
        {"Modulator Attenuation control",
         330,
         401,
         {330, 410, 350, 430},
         337,
         416,
         {350, 410, 410, 430},
         {410, 410, 430, 430},
         417,
         416},
        {"Carrier Attenuation control",
         440,
         401,
         {440, 410, 460, 430},
         447,
         416,
         {460, 410, 520, 430},
         {520, 410, 540, 430},
         527,
         416},
        {"Channel control",
         330,
         431,
         {330, 440, 350, 460},
         337,
         446,
         {350, 440, 520, 460},
         {520, 440, 540, 460},
         527,
         446},
    };
    ASSERT_EQ(std::size(rows), static_cast<size_t>(kControlCount));
    for (int i = 0; i < kControlCount; ++i) {
        const Row& r = rows[i];
        const ControlSpec& c = kControls[i];
        const ControlGeometry& g = c.geometry;
        EXPECT_STREQ(c.name, r.name);
        EXPECT_EQ(g.labelX, r.labelX) << r.name;
        EXPECT_EQ(g.labelY, r.labelY) << r.name;
        EXPECT_TRUE(g.box.leftArrow == r.leftArrow) << r.name;
        EXPECT_TRUE(g.box.valueBar == r.valueBar) << r.name;
        EXPECT_TRUE(g.box.rightArrow == r.rightArrow) << r.name;
        EXPECT_EQ(g.leftGlyphX, r.leftGlyphX) << r.name;
        EXPECT_EQ(g.leftGlyphY, r.leftGlyphY) << r.name;
        EXPECT_EQ(g.rightGlyphX, r.rightGlyphX) << r.name;
        EXPECT_EQ(g.rightGlyphY, r.rightGlyphY) << r.name;
        // The panel's value text and the longest bar of the inside.
        EXPECT_EQ(g.textX, r.valueBar.x1 + 20) << r.name;
        EXPECT_EQ(g.textY, r.valueBar.y1 + 4) << r.name;
        EXPECT_EQ(g.cap, r.valueBar.x2 - r.valueBar.x1 == 60 ? 58 : 168) << r.name;
    }
}

TEST(Controls, EachEditsTheFieldItIsNamedAfter) {
    EXPECT_EQ(kControls[kFxNumberSelector].field, 0);
    for (int i = 1; i < kControlCount; ++i) {
        const ControlSpec& c = kControls[i];
        ASSERT_GE(c.field, 1);
        ASSERT_LE(c.field, kFieldCount);
        EXPECT_EQ(lower(kFieldNames[c.field - 1]), fieldNameOf(c.name)) << c.name;
    }
}

// The bank's valid ranges (what sfxtool checks and draws within) are the
// limits the parameter controls keep.
TEST(Controls, KeepTheFieldRangesOfTheBank) {
    for (int i = 1; i < kControlCount; ++i) {
        const ControlSpec& c = kControls[i];
        EXPECT_EQ(c.edit.upperLimit, fieldMaximum(c.field)) << c.name;
    }
}

TEST(Controls, ValueIsTheFieldOfTheCurrentEffectOrTheEffectNumber) {
    currentEffect = 7;
    EffectTable[7].octave = 3;
    for (int i = 0; i < kControlCount; ++i) {
        if (std::string(kControls[i].name) == "Octave control") {
            EXPECT_EQ(&controlValue(kControls[i]), &EffectTable[7].octave);
        }
    }
    EXPECT_EQ(&controlValue(kControls[kFxNumberSelector]), &currentEffect);
}
