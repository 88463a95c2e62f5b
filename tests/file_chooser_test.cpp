#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/startup.h"
#include "files/file_chooser.h"
#include "dos/dos_drive.h"
#include "sound/effect_table.h"
#include "support/box_run.h"
#include "support/editor_scripts.h"
#include "support/test_support.h"

namespace {

// The chooser called on its own over the directory's files, driven by the
// script; "(not finished)" when the script ran out first.
std::string choose(const ScratchDir& dir, const std::string& script) {
    useDriveAt(dir.path());
    std::string picked = "(not finished)";
    runBox(script, [&] { picked = chooseFile("*.sfx"); });
    return picked;
}

}  // namespace

// Rows of the list: row k from y 28 + 8k to 35 + 8k, so row 1 at y 40, row 2
// at y 48, row 3 at y 56.
TEST(FileChooser, AClickPicksTheRowLastClickedAndRowOneAtOnce) {
    ScratchDir dir;
    for (const char* n : {"A.SFX", "B.SFX", "C.SFX"}) dir.write(n, bankText(defaultBank()));
    struct Case {
        const char* script;
        const char* picked;
    } cases[] = {
        {"click 50 40", "A.SFX"},           // the first click on row 1 picks it: no row was clicked yet
        {"click 50 48", "(not finished)"},  // on another row it only moves the highlight
        {"click 50 48\nclick 50 48", "B.SFX"},
        {"key Down Down\nclick 50 40", "A.SFX"},           // keys leave the row last clicked as it was
        {"key Down Down\nclick 50 56", "(not finished)"},  // even on the highlighted row
        {"click 50 48\nclick 50 40", "(not finished)"},    // row 1 once another row was clicked
        {"click 50 48\nclick 50 40\nclick 50 40", "A.SFX"},
        {"click 50 48\nkey Enter", "B.SFX"},
        {"key Esc", ""},
        {"click 124 26", ""},  // the close box
    };
    for (const auto& c : cases) EXPECT_EQ(choose(dir, std::string(c.script) + "\n"), c.picked) << c.script;
}

TEST(FileChooser, ListsInByteOrderAndPicks) {
    ScratchDir dir;
    std::vector<std::string> b = zeroBank();
    for (const char* n : {"BOOM.SFX", "ALARM.SFX", "A1.SFX", "A.SFX"}) {
        b[0] = std::string(kDefaultLine0).substr(0, 60) + "&H" + std::string(1, n[0] == 'B' ? '8' : '0');
        dir.write(n, bankText(b));
    }
    dir.write("NOTABANK.TXT", "x");
    runEditorScript(dir.path(), "", std::string(kOpen) + "key Down Down Enter\n");
    EXPECT_EQ(currentFileName, "ALARM.SFX");
    runEditorScript(dir.path(), "", std::string(kOpen) + "key Up Up Up Enter\n");  // no wrap-around
    EXPECT_EQ(currentFileName, "A.SFX");
    // Row 4 is BOOM.SFX: the first click highlights, the second picks.
    runEditorScript(dir.path(), "", std::string(kOpen) + "click 50 64\nclick 50 64\n");
    EXPECT_EQ(currentFileName, "BOOM.SFX");
    EXPECT_EQ(EffectTable[0].channel, 8);
    // Esc and the close box cancel: the name and the bank stay.
    runEditorScript(dir.path(), "a", std::string(kOpen) + "key Down Esc\n" + kOpen + "click 125 27\n");
    EXPECT_EQ(currentFileName, "A.SFX");
}

TEST(FileChooser, ScrollsPastSixteenFiles) {
    ScratchDir dir;
    for (int i = 0; i < 20; ++i) {
        std::vector<std::string> b = zeroBank();
        b[0] = std::string(kZeroLine).substr(0, 60) + "&H" + std::string(1, "0123456789ABCDEF"[i % 16]);
        char name[16];
        std::snprintf(name, sizeof name, "F%02d.SFX", i);
        dir.write(name, bankText(b));
    }
    std::string downs;
    for (int i = 0; i < 18; ++i) downs += "key Down\n";
    runEditorScript(dir.path(), "", std::string(kOpen) + downs + "key Enter\n");
    EXPECT_EQ(currentFileName, "F18.SFX");
    std::string many;
    for (int i = 0; i < 40; ++i) many += "key Down\n";
    runEditorScript(dir.path(), "", std::string(kOpen) + many + "key Enter\n");
    EXPECT_EQ(currentFileName, "F19.SFX");  // stops at the last file
    // Holding the down button moves one row per pass, then scrolls.
    runEditorScript(dir.path(), "", std::string(kOpen) + "move 123 162\npress\nwait 500\nrelease\nkey Enter\n");
    EXPECT_EQ(currentFileName, "F19.SFX");
}

namespace {
std::vector<uint8_t> openWith(int files, const std::string& keys) {
    ScratchDir dir;
    for (int i = 0; i < files; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "B%02d.SFX", i);
        dir.write(name, bankText(defaultBank()));
    }
    EditorRun r = runEditorScript(dir.path(), "", std::string(kOpen) + keys + "shot a\n");
    return r.shots.empty() ? std::vector<uint8_t>() : r.shots[0];
}
int at(const std::vector<uint8_t>& s, int x, int y) { return s[y * 640 + x]; }
}  // namespace

TEST(FileChooser, BoxHeightArrowsAndThumb) {
    for (int files : {1, 16, 17}) {
        std::vector<uint8_t> s = openWith(files, "");
        ASSERT_FALSE(s.empty());
        int rows = std::min(files, 16);
        int B = 8 * rows + 41;
        EXPECT_EQ(at(s, 50, B), 8) << files;        // the bottom edge
        EXPECT_EQ(at(s, 133, B - 1), 15) << files;  // the right edge
        EXPECT_NE(at(s, 50, B + 1), 7) << files;    // nothing below the box
        bool arrows = files > 16;
        EXPECT_EQ(at(s, 123, 35) == 15, arrows) << files;  // the up button's top edge
        if (files >= 16) {
            EXPECT_EQ(at(s, 123, 166) == 8, arrows) << files;  // the down button's bottom edge
        }
    }
    // 32 files: step 3.25; entry 3 puts the thumb at 51.5 -> 52, entry 7 at 64.5 -> 64.
    struct Case {
        const char* keys;
        int thumbY;
    } cases[] = {{"", 45}, {"key Down Down\n", 52}, {"key Down Down Down Down Down Down\n", 64}};
    for (const auto& c : cases) {
        std::vector<uint8_t> s = openWith(32, c.keys);
        for (int x = 120; x <= 128; ++x) EXPECT_EQ(at(s, x, c.thumbY), 15) << c.keys << " x " << x;
        EXPECT_EQ(at(s, 119, c.thumbY), 8) << c.keys;  // the left edge takes the corner
        EXPECT_EQ(at(s, 119, c.thumbY + 9), 8) << c.keys;
        EXPECT_EQ(at(s, 123, c.thumbY + 4), 7) << c.keys;
        EXPECT_NE(at(s, 123, c.thumbY - 1), 15) << c.keys;
    }
}

// More banks than a 16-bit index can count: scrolling to the end of the list
// ends normally and Enter picks the highlighted name. Half the names are in
// lower case on the host; the list is in the byte order of the DOS names.
TEST(FileChooser, ScrollsThroughMoreThan32767Files) {
    constexpr int kFiles = 32800;
    ScratchDir dir;
    for (int i = 0; i < kFiles; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, i % 2 ? "N%05d.SFX" : "n%05d.sfx", i * 7919 % kFiles);
        dir.write(name, "x");
    }
    std::vector<std::string> bank = zeroBank();
    bank[0] = std::string(kZeroLine).substr(0, 60) + "&H5";
    dir.write("N32790.SFX", bankText(bank));
    std::string script;
    for (int i = 0; i < 32790; ++i) script += "key Down\n";
    // 15 steps move the highlight to row 16, the other 32,775 scroll: the
    // 32,791st name is in the last row. The editor opens it.
    EditorRun r = runEditorScript(dir.path(), "", std::string(kOpen) + script + "key Enter\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(currentFileName, "N32790.SFX");
    EXPECT_EQ(EffectTable[0].channel, 5);
    // Down at the end of the list stops there.
    EXPECT_EQ(choose(dir, script + script.substr(0, 9 * 20) + "key Enter\n"), "N32799.SFX");
}
