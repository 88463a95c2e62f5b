#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "hosts/headless/headless.h"
#include "screen/graphics.h"

namespace {

class Graphics : public ::testing::Test {
protected:
    void SetUp() override {
        useBackend(&machine);
        enterGraphicsMode();
    }

    int at(int x, int y) const { return machine.screen[y * kScreenWidth + x]; }
    void set(int x, int y, int c) { machine.screen[y * kScreenWidth + x] = static_cast<uint8_t>(c); }
    // The x of every pixel of row y that is not colour 0.
    std::vector<int> row(int y) const {
        std::vector<int> xs;
        for (int x = 0; x < kScreenWidth; ++x)
            if (at(x, y) != 0) xs.push_back(x);
        return xs;
    }
    int count(int colour) const {
        int n = 0;
        for (uint8_t p : machine.screen) n += p == colour;
        return n;
    }
    static std::vector<int> range(int from, int to) {
        std::vector<int> v;
        for (int x = from; x <= to; ++x) v.push_back(x);
        return v;
    }

    HeadlessBackend machine;
};

using V = std::vector<int>;

TEST_F(Graphics, GraphicsModeClearsTheScreen) {
    set(3, 3, 9);
    enterGraphicsMode();
    EXPECT_EQ(machine.mode, DisplayMode::graphics640x480x16);
    EXPECT_EQ(count(0), kScreenWidth * kScreenHeight);
    enterTextMode();
    EXPECT_EQ(machine.mode, DisplayMode::text80);
}

// The line rule is not symmetric: a line is traced from its end with the
// smaller x, and the error term decides where the row changes.
TEST_F(Graphics, FlatLineFromRightToLeftIsTracedFromItsLeftEnd) {
    drawLine(80, 180, 150, 150, 2);
    EXPECT_EQ(row(180), V{80});
    EXPECT_EQ(row(179), (V{81, 82}));
    EXPECT_EQ(row(151), (V{146, 147, 148}));
    EXPECT_EQ(row(150), (V{149, 150}));
    EXPECT_EQ(count(2), 71);  // one pixel per column
    EXPECT_EQ(lastPoint.x, 150);
    EXPECT_EQ(lastPoint.y, 150);
}

TEST_F(Graphics, SwappedLineLeavesLastPointAtTheCallersSecondPoint) {
    drawLine(150, 150, 80, 130, 2);
    EXPECT_EQ(row(130), V{80});
    EXPECT_EQ(row(131), range(81, 84));
    EXPECT_EQ(row(150), range(148, 150));
    EXPECT_EQ(count(2), 71);
    EXPECT_EQ(lastPoint.x, 80);
    EXPECT_EQ(lastPoint.y, 130);
}

TEST_F(Graphics, SteepAndVerticalLines) {
    drawLine(10, 100, 10, 100, 4);  // a point
    EXPECT_EQ(count(4), 1);
    EXPECT_EQ(at(10, 100), 4);

    drawLine(20, 0, 22, 10, 5);  // steep: one pixel per row
    for (int y = 0; y <= 10; ++y) EXPECT_EQ(row(y).size(), 1u) << "row " << y;
    EXPECT_EQ(at(20, 0), 5);
    EXPECT_EQ(at(22, 10), 5);
    EXPECT_EQ(count(5), 11);

    drawLine(30, 20, 40, 30, 6);  // exact diagonal
    for (int i = 0; i <= 10; ++i) EXPECT_EQ(at(30 + i, 20 + i), 6);
    EXPECT_EQ(count(6), 11);
}

TEST_F(Graphics, StyleBitsGoFromBit15AlongTheTracingOrder) {
    drawLine(0, 0, 10, 0, 3, 0xF0F0);
    EXPECT_EQ(row(0), (V{0, 1, 2, 3, 8, 9, 10}));

    // The pattern starts again after 16 pixels.
    drawLine(0, 5, 40, 5, 3, 0x8000);
    EXPECT_EQ(row(5), (V{0, 16, 32}));

    // Right to left: the first bit still lands on the left end.
    drawLine(10, 7, 0, 7, 3, 0x8000);
    EXPECT_EQ(row(7), V{0});

    // A vertical line keeps its order: the first bit lands on the first point.
    drawLine(50, 20, 50, 10, 3, 0x8000);
    EXPECT_EQ(at(50, 20), 3);
    EXPECT_EQ(count(3), 7 + 3 + 1 + 1);

    // A zero bit leaves the pixel as it was.
    set(60, 30, 9);
    drawLine(60, 30, 62, 30, 3, 0x7FFF);
    EXPECT_EQ(at(60, 30), 9);
    EXPECT_EQ(at(61, 30), 3);
}

TEST_F(Graphics, LinesAreClippedAtTheScreenEdge) {
    drawLine(-100, 240, 800, 240, 7);
    EXPECT_EQ(row(240), range(0, 639));
    drawLine(320, -50, 320, 600, 7);
    drawLine(-32768, -32768, 32767, 32767, 7);
    drawLine(32767, -32768, -32768, 32767, 7);
    // Nothing beyond the screen was touched (the screen is exactly 640x480;
    // the address sanitizer catches a stray write).
    EXPECT_EQ(machine.screen.size(), static_cast<size_t>(kScreenWidth * kScreenHeight));
    EXPECT_EQ(at(0, 0), 7);
    EXPECT_EQ(at(479, 479), 7);
}

TEST_F(Graphics, DrawLineToContinuesFromLastPoint) {
    drawLine(80, 130, 80, 180, 2);
    drawLineTo(150, 150, 2);
    EXPECT_EQ(row(180), V{80});  // as the line (80,180)-(150,150)
    EXPECT_EQ(row(179), (V{80, 81, 82}));
    EXPECT_EQ(lastPoint.x, 150);
    EXPECT_EQ(lastPoint.y, 150);
}

TEST_F(Graphics, BoxOutlineIsTheSameWhicheverWayRoundTheCornersAre) {
    drawBox(10, 20, 30, 25, 4);
    EXPECT_EQ(lastPoint.x, 30);
    EXPECT_EQ(lastPoint.y, 25);
    std::vector<uint8_t> first = machine.screen;
    enterGraphicsMode();
    drawBox(30, 25, 10, 20, 4);
    EXPECT_EQ(machine.screen, first);
    EXPECT_EQ(row(20), range(10, 30));
    EXPECT_EQ(row(25), range(10, 30));
    EXPECT_EQ(row(22), (V{10, 30}));
    EXPECT_EQ(count(4), 2 * 21 + 2 * 4);
}

TEST_F(Graphics, FillBoxFillsTheInclusiveRectangleInAnyCornerOrder) {
    fillBox(20, 15, 10, 12, 5);
    EXPECT_EQ(lastPoint.x, 10);
    EXPECT_EQ(lastPoint.y, 12);
    for (int y = 12; y <= 15; ++y) EXPECT_EQ(row(y), range(10, 20));
    EXPECT_EQ(count(5), 11 * 4);

    fillBox(100, 50, 100, 40, 6);  // one pixel wide
    for (int y = 40; y <= 50; ++y) EXPECT_EQ(at(100, y), 6);
    EXPECT_EQ(count(6), 11);

    fillBox(-5, -5, 2, 1, 7);  // clipped
    EXPECT_EQ(count(7), 3 * 2);
    fillBox(630, 470, 32767, 32767, 8);
    EXPECT_EQ(count(8), 10 * 10);
    fillBox(-32768, -32768, -1, -1, 9);
    EXPECT_EQ(count(9), 0);
}

// The play symbol of the main screen: the outline in colour 2, then filled.
TEST_F(Graphics, FloodFillMakesThePlayTriangleSolid) {
    drawLine(80, 130, 80, 180, 2);
    drawLineTo(150, 150, 2);
    drawLineTo(80, 130, 2);
    // The outline's right end in each row.
    std::vector<int> right(kScreenHeight, -1);
    for (int y = 130; y <= 180; ++y) right[y] = row(y).back();
    const int outline = count(2);

    floodFill(91, 150, 2);
    EXPECT_EQ(lastPoint.x, 91);
    EXPECT_EQ(lastPoint.y, 150);
    int expected = 0;
    for (int y = 0; y < kScreenHeight; ++y) {
        if (right[y] < 0) {
            EXPECT_TRUE(row(y).empty()) << "row " << y;
            continue;
        }
        EXPECT_EQ(row(y), range(80, right[y])) << "row " << y;
        expected += right[y] - 79;
    }
    EXPECT_EQ(count(2), expected);
    EXPECT_GT(expected, outline);
    EXPECT_EQ(right[150], 150);
    EXPECT_EQ(right[130], 80);
}

TEST_F(Graphics, FloodFillIsFourConnected) {
    // A diagonal touches only at corners, and still holds the fill in.
    drawLine(0, 9, 9, 0, 4);
    floodFill(0, 0, 4);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) EXPECT_EQ(at(x, y), x + y <= 9 ? 4 : 0) << x << "," << y;
}

TEST_F(Graphics, FloodFillOfAWholeMazeDoesNotRunOutOfStack) {
    // Vertical walls every other column, open alternately at the top and
    // the bottom: a single winding path through the whole screen.
    for (int x = 1; x < kScreenWidth; x += 2) {
        if ((x / 2) % 2 == 0)
            drawLine(x, 1, x, kScreenHeight - 1, 3);
        else
            drawLine(x, 0, x, kScreenHeight - 2, 3);
    }
    const int walls = count(3);
    floodFill(0, 0, 3);
    EXPECT_EQ(count(3), kScreenWidth * kScreenHeight);
    EXPECT_LT(walls, kScreenWidth * kScreenHeight);

    enterGraphicsMode();
    floodFill(639, 479, 12);  // an empty screen
    EXPECT_EQ(count(12), kScreenWidth * kScreenHeight);
}

TEST_F(Graphics, FloodFillOffScreenOrOnItsOwnColourDoesNothing) {
    fillBox(10, 10, 20, 20, 5);
    std::vector<uint8_t> before = machine.screen;
    floodFill(-1, 5, 5);
    floodFill(640, 5, 5);
    floodFill(5, 480, 5);
    floodFill(15, 15, 5);
    EXPECT_EQ(machine.screen, before);
}

TEST(RomFont, HoldsThePcGlyphs) {
    const uint8_t a[8] = {0x30, 0x78, 0xCC, 0xCC, 0xFC, 0xCC, 0xCC, 0x00};
    const uint8_t right[8] = {0x80, 0xE0, 0xF8, 0xFE, 0xF8, 0xE0, 0x80, 0x00};
    const uint8_t left[8] = {0x02, 0x0E, 0x3E, 0xFE, 0x3E, 0x0E, 0x02, 0x00};
    const uint8_t up[8] = {0x00, 0x18, 0x3C, 0x7E, 0xFF, 0xFF, 0x00, 0x00};
    const uint8_t down[8] = {0x00, 0xFF, 0xFF, 0x7E, 0x3C, 0x18, 0x00, 0x00};
    for (int j = 0; j < 8; ++j) {
        EXPECT_EQ(RomFont['A'][j], a[j]);
        EXPECT_EQ(RomFont[16][j], right[j]);
        EXPECT_EQ(RomFont[17][j], left[j]);
        EXPECT_EQ(RomFont[30][j], up[j]);
        EXPECT_EQ(RomFont[31][j], down[j]);
        EXPECT_EQ(RomFont[' '][j], 0);
        EXPECT_EQ(RomFont[200][j], RomFont[128][j]);  // one stand-in for 128 to 255
    }
    EXPECT_NE(RomFont[128][1], 0);
}

TEST_F(Graphics, GlyphRowsLandOneColumnRightOfTheCell) {
    drawText(100, 50, "\x01", 15);  // row 1 of glyph 1 is 0x81
    EXPECT_EQ(row(51), (V{101, 108}));
    drawText(200, 60, "C", 15);  // row 0 of 'C' is 0x3C
    EXPECT_EQ(row(60), range(203, 206));
    EXPECT_EQ(lastPoint.x, 208);
    EXPECT_EQ(lastPoint.y, 67);
}

TEST_F(Graphics, TextAdvancesEightPixelsAndLeavesLastPointAfterTheLastCell) {
    drawText(10, 20, "AB A", 14);
    EXPECT_EQ(lastPoint.x, 10 + 8 * 4);
    EXPECT_EQ(lastPoint.y, 27);
    // 'A' row 0 is 0x30: columns 3 and 4 of its cell.
    EXPECT_EQ(row(20), (V{13, 14, 19, 20, 21, 22, 23, 24, 37, 38}));  // 'B' row 0 is 0xFC
    for (int y = 20; y < 28; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            if (at(x, y) != 0) {
                EXPECT_GE(x, 11);
                EXPECT_LE(x, 42);
                EXPECT_FALSE(x >= 27 && x <= 34) << "the blank draws nothing";
            }
    EXPECT_TRUE(row(19).empty());
    EXPECT_TRUE(row(28).empty());

    drawLine(1, 1, 2, 2, 3);
    drawText(300, 300, "", 14);
    EXPECT_EQ(lastPoint.x, 2);
    EXPECT_EQ(lastPoint.y, 2);
}

TEST_F(Graphics, TextHasNoBackgroundAndRedrawingRecoloursOnlyItsStrokes) {
    fillBox(0, 0, 100, 20, 1);
    drawText(8, 2, "Open ", 0);
    std::vector<uint8_t> dark = machine.screen;
    drawText(8, 2, "Open ", 14);
    int changed = 0;
    for (size_t i = 0; i < dark.size(); ++i) {
        if (dark[i] == machine.screen[i]) continue;
        ++changed;
        EXPECT_EQ(dark[i], 0);
        EXPECT_EQ(machine.screen[i], 14);
    }
    EXPECT_GT(changed, 0);
    // Between the strokes the bar shows through.
    for (int y = 0; y <= 20; ++y)
        for (int x = 0; x <= 100; ++x)
            if (at(x, y) != 14) {
                EXPECT_EQ(at(x, y), 1) << x << "," << y;
            }
    drawText(8, 2, "Open ", 0);
    EXPECT_EQ(machine.screen, dark);
}

TEST_F(Graphics, TextIsClippedOnlyAtTheScreenEdge) {
    drawText(602, 2, "Quit ", 7);  // the blank lies partly beyond the edge
    drawText(632, 100, "MM", 7);
    drawText(-4, 200, "M", 7);
    drawText(100, 476, "M", 7);
    drawText(32000, 10, "long text far beyond the edge", 7);
    EXPECT_EQ(lastPoint.x, static_cast<int16_t>(32000 + 8 * 29));
    // 'M' row 0 is 0xC6: columns 1, 2, 6 and 7 of the cell.
    EXPECT_EQ(row(100), (V{633, 634, 638, 639}));
    EXPECT_EQ(row(200), (V{2, 3}));
    EXPECT_FALSE(row(479).empty());
}

TEST(SavedRect, SizeInWords) {
    EXPECT_EQ(savedRectWords(1, 1), 4u);
    EXPECT_EQ(savedRectWords(9, 2), 10u);
    EXPECT_EQ(savedRectWords(8, 1), 4u);
    EXPECT_EQ(savedRectWords(640, 480), 2u + 2u * 80 * 480);
}

TEST_F(Graphics, SaveRectWritesTheBitPlaneLayout) {
    // Row 0 of a 9x2 rectangle: colours 0 to 8; row 1: all 15.
    for (int i = 0; i < 9; ++i) set(100 + i, 200, i);
    fillBox(100, 201, 108, 201, 15);
    uint16_t words[10];
    for (auto& w : words) w = 0xBEEF;
    ASSERT_TRUE(saveRect(108, 201, 100, 200, words, 10));
    EXPECT_EQ(lastPoint.x, 100);
    EXPECT_EQ(lastPoint.y, 200);
    const uint8_t* b = reinterpret_cast<const uint8_t*>(words);
    const uint8_t expected[20] = {9, 0, 2, 0,
                                  // row 0: planes 0..3, two bytes each
                                  0x55, 0x00, 0x33, 0x00, 0x0F, 0x00, 0x00, 0x80,
                                  // row 1: every bit, the last byte only its first bit
                                  0xFF, 0x80, 0xFF, 0x80, 0xFF, 0x80, 0xFF, 0x80};
    for (int i = 0; i < 20; ++i) EXPECT_EQ(b[i], expected[i]) << "byte " << i;

    uint16_t one[4];
    set(0, 0, 10);
    ASSERT_TRUE(saveRect(0, 0, 0, 0, one, 4));
    const uint8_t* o = reinterpret_cast<const uint8_t*>(one);
    const uint8_t expectedOne[8] = {1, 0, 1, 0, 0x00, 0x80, 0x00, 0x80};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(o[i], expectedOne[i]) << "byte " << i;
}

TEST_F(Graphics, RestoreRectCopiesAndXors) {
    for (int i = 0; i < 16; ++i) set(10 + i, 10, i);
    for (int i = 0; i < 16; ++i) set(10 + i, 11, 15 - i);
    std::vector<uint16_t> image(savedRectWords(16, 2));
    ASSERT_TRUE(saveRect(10, 10, 25, 11, image.data(), image.size()));
    std::vector<uint8_t> before = machine.screen;

    ASSERT_TRUE(restoreRect(300, 400, image.data(), RestoreMode::copy));
    EXPECT_EQ(lastPoint.x, 300);
    EXPECT_EQ(lastPoint.y, 400);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(at(300 + i, 400), i);
        EXPECT_EQ(at(300 + i, 401), 15 - i);
    }
    EXPECT_EQ(count(0), static_cast<int>(kScreenWidth * kScreenHeight - 2 * 15 * 2));

    // A bar of colour 6 put on with xor, twice: the screen comes back.
    fillBox(0, 100, 3, 100, 6);
    std::vector<uint16_t> bar(savedRectWords(4, 1));
    ASSERT_TRUE(saveRect(0, 100, 3, 100, bar.data(), bar.size()));
    set(50, 50, 7);
    set(51, 50, 1);
    set(52, 50, 0);
    set(53, 50, 15);
    std::vector<uint8_t> plain = machine.screen;
    ASSERT_TRUE(restoreRect(50, 50, bar.data(), RestoreMode::xorPixels));
    EXPECT_EQ(at(50, 50), 1);
    EXPECT_EQ(at(51, 50), 7);
    EXPECT_EQ(at(52, 50), 6);
    EXPECT_EQ(at(53, 50), 9);
    EXPECT_EQ(at(54, 50), 0);
    ASSERT_TRUE(restoreRect(50, 50, bar.data(), RestoreMode::xorPixels));
    EXPECT_EQ(machine.screen, plain);
}

TEST_F(Graphics, RectanglesThatDoNotFitAreRefused) {
    set(5, 5, 3);
    std::vector<uint16_t> image(savedRectWords(9, 2), 0xBEEF);
    lastPoint = {1, 2};
    // One word short.
    EXPECT_FALSE(saveRect(0, 0, 8, 1, image.data(), image.size() - 1));
    for (uint16_t w : image) EXPECT_EQ(w, 0xBEEF);
    // Not wholly on the screen.
    EXPECT_FALSE(saveRect(-1, 0, 7, 1, image.data(), image.size()));
    EXPECT_FALSE(saveRect(632, 478, 640, 479, image.data(), image.size()));
    for (uint16_t w : image) EXPECT_EQ(w, 0xBEEF);
    EXPECT_EQ(lastPoint.x, 1);
    EXPECT_EQ(lastPoint.y, 2);

    ASSERT_TRUE(saveRect(0, 0, 8, 1, image.data(), image.size()));
    fillBox(600, 400, 639, 479, 4);
    std::vector<uint8_t> before = machine.screen;
    EXPECT_FALSE(restoreRect(632, 478, image.data(), RestoreMode::copy));  // one column too far
    EXPECT_FALSE(restoreRect(631, 479, image.data(), RestoreMode::copy));  // one row too far
    EXPECT_FALSE(restoreRect(-1, 0, image.data(), RestoreMode::xorPixels));
    EXPECT_EQ(machine.screen, before);
    EXPECT_TRUE(restoreRect(631, 478, image.data(), RestoreMode::copy));  // just fits
    EXPECT_EQ(at(635, 479), 0);
    EXPECT_EQ(at(630, 479), 4);
}

}  // namespace
