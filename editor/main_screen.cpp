// The editor screen, drawn once at start-up on a black screen; later steps
// draw over earlier ones. The values are not drawn here: the panel fills the
// empty value bars right afterwards.
#include "editor/main_screen.h"

#include <string>

#include "machine/platform.h"
#include "screen/graphics.h"

namespace {

constexpr char kLeftTriangle = 17;
constexpr char kRightTriangle = 16;
constexpr int16_t kMenuTopColour = 7;
constexpr int16_t kNoticeColour = 7;

struct MenuLabel {
    const char* text;
    int16_t x;
};
const MenuLabel kMenuLabels[] = {
    {"Open ", 8}, {"Save ", 55}, {"Save As ", 102}, {"Copy To", 172}, {"Quit ", 602},
};
constexpr int16_t kMenuLabelY = 2;

constexpr int16_t kNoticeX = 70;
const int16_t kNoticeY[kNoticeCount + 1] = {0, 290, 300, 320, 340, 360, 380, 400};

void drawOutline(const ScreenBox& b) { drawBox(b.x1, b.y1, b.x2, b.y2, inkColour); }

// A control: its label, then each box outline, the arrow glyphs in ink.
void drawControl(const ControlGeometry& g) {
    drawText(g.labelX, g.labelY, g.label, labelColour);
    drawOutline(g.box.leftArrow);
    drawText(g.leftGlyphX, g.leftGlyphY, std::string(1, kLeftTriangle), inkColour);
    drawOutline(g.box.valueBar);
    drawOutline(g.box.rightArrow);
    drawText(g.rightGlyphX, g.rightGlyphY, std::string(1, kRightTriangle), inkColour);
}

void drawButton(const char* label, const ScreenBox& box) {
    drawText(box.x1, box.y1 - 9, label, labelColour);
    drawOutline(box);
}

}  // namespace

ScreenBox fileBox = {80, 50, 250, 70};
ScreenBox playFxButton = {60, 120, 160, 190};
ScreenBox stopFxButton = {170, 120, 270, 190};

void drawMainScreen() {
    // Menu bar with a light top line and a dark bottom line, and its labels.
    fillBox(0, 0, 639, 10, panelColour);
    fillBox(0, 0, 639, 0, kMenuTopColour);
    fillBox(0, 10, 639, 10, inkColour);
    for (const MenuLabel& m : kMenuLabels) drawText(m.x, kMenuLabelY, m.text, inkColour);

    // Left column: File box, Fx number selector, Play Fx and Stop Fx.
    fillBox(50, 20, 280, 470, panelColour);
    drawOutline(fileBox);
    drawText(fileBox.x1, fileBox.y1 - 9, "File ", labelColour);
    refreshFileBox();
    drawControl(kControls[kFxNumberSelector].geometry);

    drawButton("Play Fx", playFxButton);
    drawLine(80, 130, 80, 180, accentColour);
    drawLineTo(150, 150, accentColour);
    drawLineTo(80, 130, accentColour);
    floodFill(91, 150, accentColour);

    drawButton("Stop Fx", stopFxButton);
    fillBox(190, 135, 250, 175, accentColour);

    for (int i = 1; i <= kNoticeCount; ++i) drawText(kNoticeX, kNoticeY[i], noticeTexts[i], kNoticeColour);

    // Right column: the operator controls under their headings. The guide
    // lines run down the middle of the modulator and carrier value bars.
    fillBox(320, 20, 550, 470, panelColour);
    drawText(345, 25, "Modulator", labelColour);
    drawText(460, 25, "Carrier", labelColour);
    drawLine(380, 32, 380, 450, inkColour);
    drawLine(490, 32, 490, 458, inkColour);
    for (int i = 1; i < kControlCount; ++i) drawControl(kControls[i].geometry);
}

// Callers hide the mouse pointer around it. Original, "A long file name
// runs out of the File box, and its end stays": the name is not clipped, a
// name longer than 20 characters runs over the box's edge, and only the
// inside is refilled (on DOS names were at most 12 characters long).
void refreshFileBox() {
    fillBox(fileBox.x1 + 1, fileBox.y1 + 1, fileBox.x2 - 1, fileBox.y2 - 1, panelColour);
    drawText(fileBox.x1 + 5, fileBox.y1 + 5, currentFileName, accentColour);
    hostShowFileName(currentFileName);
}
