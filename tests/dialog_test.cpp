#include <gtest/gtest.h>

#include "hosts/headless/headless.h"
#include "screen/dialog.h"
#include "screen/graphics.h"
#include "screen_probe.h"
#include "support/box_run.h"

namespace {

struct DialogRun : BoxRun {
    int16_t answer = -1;
};

DialogRun dialog(std::vector<std::string> rows, int16_t x, int16_t y, int16_t initial, const std::string& text) {
    DialogRun r;
    rows.insert(rows.begin(), "");
    static_cast<BoxRun&>(r) =
        runBox(text, [&] { r.answer = showDialog(rows.data(), static_cast<int16_t>(rows.size() - 1), x, y, initial); });
    return r;
}

const std::vector<std::string> kQuitRows = {"", "  No ", "  Yes ", ""};

}  // namespace

TEST(Dialog, KeysPickAndWrapAround) {
    struct Case {
        const char* keys;
        int16_t answer;
    } cases[] = {
        {"key Enter", 2},
        {"key Esc", 0},
        {"key Down Enter", 3},
        {"key 2 Enter", 3},
        {"key 8 Enter", 1},
        {"key Up Up Enter", 4},  // from row 2 up past row 1 to row 4
        {"key Down Down Down Enter", 1},
        {"key Right a Tab Enter", 2},
    };
    for (const auto& c : cases) {
        DialogRun r = dialog(kQuitRows, 550, 20, 2, std::string(c.keys) + "\n");
        EXPECT_EQ(r.answer, c.answer) << c.keys;
        EXPECT_TRUE(r.after == r.before) << c.keys << ": the screen is not as it was";
        EXPECT_EQ(r.hideLevel, 1) << c.keys;  // hidden again on return
    }
}

TEST(Dialog, ClicksPickTheRowClickedTwiceOrTheHighlightedOne) {
    // Rows of the Quit box at (550, 20): row k lies at y 20 + 10k.
    struct Case {
        const char* script;
        int16_t answer;
    } cases[] = {
        {"click 570 40", 2},                // the highlighted row at once
        {"click 570 50\nclick 570 50", 3},  // another row: highlight, then pick
        {"click 570 50\nclick 570 40\nclick 570 40", 2},
        {"key Down\nclick 570 50", 3},  // moved by a key: picked at once
        {"key Up\nclick 570 30", 1},
        {"key Up Up Up\nclick 570 60\nclick 570 60", 4},  // wrapped round: a second click is needed
        {"click 552 40\nclick 604 40\nclick 570 24\nclick 570 64\nclick 570 100\nclick 570 50\nclick 570 50", 3},
        {"click 570 50 right\nkey Enter", 2},  // the right button does nothing
    };
    for (const auto& c : cases) {
        DialogRun r = dialog(kQuitRows, 550, 20, 2, std::string(c.script) + "\n");
        EXPECT_EQ(r.answer, c.answer) << c.script;
    }
    // Up at row 1 then a click on row 4 (now highlighted) only keeps it.
    DialogRun wrap = dialog(kQuitRows, 550, 20, 1, "key Up\nclick 570 60\nshot a\nclick 570 60\n");
    EXPECT_EQ(wrap.answer, 4);
    EXPECT_EQ(wrap.shots.size(), 1u);
}

TEST(Dialog, KeysTypedBeforeTheBoxAreDropped) {
    HeadlessBackend m;
    useBackend(&m);
    enterGraphicsMode();
    m.pushKey(13, 28);
    int polls = 0;
    m.onInputRequest = [&](bool keyboard) {
        if (keyboard && ++polls == 3) m.pushKey(0, 80);
        if (keyboard && polls == 5) m.pushKey(13, 28);
    };
    std::string rows[4] = {"", " No file loaded ", "", "     ok"};
    EXPECT_EQ(showDialog(rows, 3, 55, 20, 3), 1);  // Down from row 3 wraps to row 1
}

TEST(Dialog, GeometryFrameAndHighlight) {
    // The No files to load box: rows of 18 characters, so 152 x 38 pixels.
    std::vector<std::string> rows = {" No files to load ", "", "      ok          "};
    DialogRun r = dialog(rows, 8, 20, 3, "shot a\nkey Enter\n");
    ASSERT_EQ(r.shots.size(), 1u);
    const auto& s = r.shots[0];
    const int x = 8, y = 20, w = 152, h = 38;
    EXPECT_EQ(pixelOf(s, x + 10, y), 15);      // top edge lit
    EXPECT_EQ(pixelOf(s, x, y), 8);            // the left edge, drawn later, takes the corner
    EXPECT_EQ(pixelOf(s, x + w, y + 10), 15);  // right edge lit
    EXPECT_EQ(pixelOf(s, x, y + 10), 8);       // left edge dark
    EXPECT_EQ(pixelOf(s, x + 10, y + h), 8);   // bottom edge dark
    EXPECT_EQ(pixelOf(s, x + w, y + h), 15);   // the corner keeps the right edge's colour
    EXPECT_EQ(pixelOf(s, x + 3, y + 10), 15);  // the inner frame is the other way round
    EXPECT_EQ(pixelOf(s, x + w - 3, y + 10), 8);
    EXPECT_EQ(pixelOf(s, x + 10, y + 3), 8);
    EXPECT_EQ(pixelOf(s, x + 10, y + h - 3), 15);
    EXPECT_NE(pixelOf(s, x + w + 1, y + 10), 7);  // nothing beyond the box
    EXPECT_EQ(pixelOf(s, x + 5, y + 15), 7);      // the empty second row: plain face
    // Row 3 is highlighted: its bar from x + 4 to x + w - 4, 9 rows, face 7 xor 6 = 1 and text 1 xor 6 = 7.
    const int barY = y + 4 + 20;
    EXPECT_EQ(pixelOf(s, x + 4, barY), 1);
    EXPECT_EQ(pixelOf(s, x + w - 4, barY + 8), 1);
    EXPECT_EQ(pixelOf(s, x + w - 3, barY + 4), 8);
    EXPECT_EQ(pixelOf(s, x + 4, barY + 9), 7);
    std::set<Pixel> ok = glyphPixels(x + 5, y + 25, rows[2]);
    for (const Pixel& p : ok) EXPECT_EQ(pixelOf(s, p.first, p.second), 7);
    std::set<Pixel> first = glyphPixels(x + 5, y + 5, rows[0]);
    for (const Pixel& p : first) EXPECT_EQ(pixelOf(s, p.first, p.second), 1);
    EXPECT_TRUE(r.after == r.before);
}

TEST(Dialog, CopyToListIsTheTallestAndFits) {
    std::vector<std::string> rows;
    for (int k = 0; k < 26; ++k) rows.push_back(" " + std::to_string(k) + " ");
    DialogRun r = dialog(rows, 172, 20, 1, "shot a\nkey Up Enter\n");
    EXPECT_EQ(r.answer, 26);
    const auto& s = r.shots[0];
    EXPECT_EQ(pixelOf(s, 200, 288), 8);   // the bottom edge at y 20 + 268
    EXPECT_EQ(pixelOf(s, 212, 288), 15);  // the corner at x 172 + 40
}
