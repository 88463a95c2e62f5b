#include <gtest/gtest.h>

#include <string>

#include "files/name_entry.h"
#include "hosts/headless/headless.h"
#include "screen/graphics.h"
#include "screen_probe.h"
#include "support/box_run.h"
#include "support/editor_scripts.h"
#include "support/test_support.h"

namespace {

struct EntryRun : BoxRun {
    std::string result = "(not finished)";
    bool restored() const { return finished && after == before; }
};

EntryRun enter(const std::string& given, const std::string& text) {
    EntryRun r;
    static_cast<BoxRun&>(r) = runBox(text, [&] { r.result = enterFileName(given); });
    return r;
}

}  // namespace

TEST(NameEntry, StartsFromTheBasePartAndEndsEveryWay) {
    struct Case {
        const char* given;
        const char* script;
        const char* result;
    } cases[] = {
        {"BOOM.SFX", "type 2\nkey Enter", "BOOM2"},
        {"", "key Enter", ""},
        {"ABCDEFGHIJ", "type xyz\nkey Enter", "ABCDEFGH"},
        {"ABCDEFGHIJ", "key Backspace\ntype xyz\nkey Enter", "ABCDEFGX"},
        {"LONGNA~1.SFX", "key Enter", "LONGNA~1"},
        {"A.B.C", "key Esc", "A"},
        {"boom", "type it\nkey Esc", "BOOMIT"},
        {"", "type boom\nclick 285 26", "BOOM"},    // the close box
        {"", "type boom\nclick 10 400", "BOOM"},    // a click anywhere
        {"", "type ab\nmove 285 26\nkey c", "AB"},  // a letter on the close box closes it
        {"", "type a b.c*d?e\\f:g", "(not finished)"},
        {"", "type a b.c*d?e\\f:g\nkey Enter", "ABCDEFG"},
        {"", "type \"x\nkey Enter", "\"X"},
        {"", "key Backspace Left\ntype q\nkey Enter", "Q"},
    };
    for (const auto& c : cases) {
        EntryRun r = enter(c.given, std::string(c.script) + "\n");
        EXPECT_EQ(r.result, c.result) << c.given << " / " << c.script;
        if (std::string(c.result) != "(not finished)") {
            EXPECT_TRUE(r.restored()) << c.script;
        }
    }
}

TEST(NameEntry, FieldAndCursorMark) {
    EntryRun r = enter("BOOM.SFX", "shot a\ntype b\nshot b\nkey Enter\n");
    ASSERT_EQ(r.shots.size(), 2u);
    // The mark under the fifth cell (x 198), the field text in colour 4.
    std::set<Pixel> mark = glyphPixels(198, 44, "_");
    for (const Pixel& p : mark) EXPECT_EQ(pixelOf(r.shots[0], p.first, p.second), 1);
    for (const Pixel& p : glyphPixels(166, 44, "BOOM")) EXPECT_EQ(pixelOf(r.shots[0], p.first, p.second), 4);
    // After typing, the mark moved on one cell and the old one is gone.
    for (const Pixel& p : glyphPixels(206, 44, "_")) EXPECT_EQ(pixelOf(r.shots[1], p.first, p.second), 1);
    for (const Pixel& p : glyphPixels(198, 44, "b")) EXPECT_EQ(pixelOf(r.shots[1], p.first, p.second), 4);
    std::set<Pixel> title = glyphPixels(107, 25, " Enter name to save    ");
    for (const Pixel& p : title) EXPECT_EQ(pixelOf(r.shots[0], p.first, p.second), 1);
    EXPECT_EQ(pixelOf(r.shots[0], 150, 20), 15);
    EXPECT_EQ(pixelOf(r.shots[0], 102, 40), 8);
    EXPECT_EQ(pixelOf(r.shots[0], 294, 62), 15);  // the bottom edge stops short of the corner
}

TEST(NameEntry, EditingRules) {
    struct Case {
        const char* tail;
        const char* keys;
        const char* saved;  // the file that results, "" for none
    } cases[] = {
        {"", "type abcdefghij", "ABCDEFGH.SFX"},       // at most 8 characters
        {"", "type ab.c*d?e\\f:g h", "ABCDEFGH.SFX"},  // characters a name cannot hold
        {"", "type abc\nkey Backspace Backspace", "A.SFX"},
        {"", "key Backspace\ntype x", "X.SFX"},  // Backspace at the start does nothing
        {"", "type xyz\nkey Left", "XY.SFX"},    // Left deletes like Backspace
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        runEditorScript(dir.path(), c.tail, std::string(kSaveAs) + c.keys + "\nkey Enter\n");
        EXPECT_TRUE(dir.exists(c.saved)) << c.keys;
    }
    // A left click anywhere ends the entry; a letter with the pointer on the
    // close box ends it too, without typing the letter.
    ScratchDir dir;
    runEditorScript(dir.path(), "", std::string(kSaveAs) + "type ab\nclick 400 400\n");
    EXPECT_TRUE(dir.exists("AB.SFX"));
    runEditorScript(dir.path(), "", std::string(kSaveAs) + "type cd\nmove 285 26\nkey e\n");
    EXPECT_TRUE(dir.exists("CD.SFX"));
}

// Every character code a key can give, against the characters a name may
// hold: "!" to ")", "-", the digits, "@" and the capitals, "^" to "{", "}"
// and "~". Each code is typed into an empty field, then Enter.
TEST(NameEntry, TakesExactlyTheCharactersANameMayHold) {
    const std::string taken = "!\"#$%&'()-0123456789@ABCDEFGHIJKLMNOPQRSTUVWXYZ^_`abcdefghijklmnopqrstuvwxyz{}~";
    for (int code = 0; code < 256; ++code) {
        HeadlessBackend m;
        useBackend(&m);
        enterGraphicsMode();
        int keyboardReads = 0;
        m.onInputRequest = [&](bool keyboard) {
            if (!keyboard) return;
            ++keyboardReads;
            if (keyboardReads == 1) m.pushKey(static_cast<uint8_t>(code), 0);
            if (keyboardReads == 2) m.pushKey(13, 28);
            if (keyboardReads > 2) throw PowerOff{};
        };
        std::string result = "(not finished)";
        try {
            result = enterFileName("");
        } catch (const PowerOff&) {}
        const bool takes = code != 0 && taken.find(static_cast<char>(code)) != std::string::npos;
        const char capital = code >= 'a' && code <= 'z' ? static_cast<char>(code - 'a' + 'A') : static_cast<char>(code);
        EXPECT_EQ(result, takes ? std::string(1, capital) : std::string()) << "code " << code;
    }
}
