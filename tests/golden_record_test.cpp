// The golden records' forms: a picture compared by what it shows, so that
// another encoding passes and one changed pixel fails; streams and files
// kept so that every change shows; a record written whole, and nothing else
// left in its folder.
#include "support/golden_record.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/screenshot.h"
#include "machine/platform.h"
#include "support/file_readers.h"
#include "support/test_support.h"

namespace {

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The start-up screen as the program stores it.
std::string programScreen() { return readBytes(std::string(SFXED_SOURCE_DIR) + "/tests/golden/main_screen.png"); }

DecodedPng decoded(const std::string& png) {
    DecodedPng picture;
    std::string error;
    EXPECT_TRUE(decodePng(png, &picture, &error)) << error;
    return picture;
}

TEST(GoldenRecordPicture, DecodesTheProgramsScreenshotToItsColourIndices) {
    // libpng's own conversion to RGB, matched against the palette, is the
    // independent reading.
    ScratchDir dir;
    dir.write("s.png", programScreen());
    std::vector<uint8_t> indices(kScreenWidth * kScreenHeight);
    std::string error;
    ASSERT_TRUE(readScreenshotPng(dir.file("s.png"), indices.data(), &error)) << error;
    DecodedPng picture = decoded(programScreen());
    EXPECT_EQ(picture.width, kScreenWidth);
    EXPECT_EQ(picture.height, kScreenHeight);
    EXPECT_TRUE(picture.indexed);
    ASSERT_EQ(picture.palette.size(), 16u * 4);
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ(std::vector<uint8_t>(&picture.palette[4 * c], &picture.palette[4 * c] + 4),
                  (std::vector<uint8_t>{kVgaPalette[c][0], kVgaPalette[c][1], kVgaPalette[c][2], 255}))
            << "entry " << c;
    EXPECT_EQ(picture.pixels, indices);
}

TEST(GoldenRecordPicture, AnotherEncodingOfTheSamePictureIsTheSame) {
    const std::string stored = programScreen();
    DecodedPng picture = decoded(stored);
    for (auto [bitDepth, level] : {std::pair{8, 0}, std::pair{4, 1}, std::pair{4, 9}, std::pair{8, 6}}) {
        std::string other = encodeIndexedPng(picture, bitDepth, level);
        ASSERT_FALSE(other.empty());
        EXPECT_NE(other, stored) << bitDepth << " bits, level " << level;
        EXPECT_EQ(pictureDifference(stored, other), "") << bitDepth << " bits, level " << level;
        EXPECT_TRUE(recordDifferences({{"shot1.png", stored}}, {{"shot1.png", other}}).empty());
    }
}

TEST(GoldenRecordPicture, EveryChangeOfWhatItShowsIsFoundAndPlaced) {
    const std::string stored = programScreen();
    const DecodedPng picture = decoded(stored);
    struct Case {
        const char* what;
        void (*change)(DecodedPng*);
        const char* difference;
    };
    const Case cases[] = {
        {"one pixel", [](DecodedPng* p) { p->pixels[200 * 640 + 100] ^= 1; },
         "1 pixel differs, within x 100 to 100 and y 200 to 200"},
        {"a corner each",
         [](DecodedPng* p) {
             p->pixels[0] ^= 15;
             p->pixels[479 * 640 + 639] ^= 15;
         },
         "2 pixels differ, within x 0 to 639 and y 0 to 479"},
        {"a palette colour", [](DecodedPng* p) { p->palette[4 * 3 + 1] ^= 1; },
         "palette entry 3 is #00abaaff where #00aaaaff was recorded"},
        {"a palette colour and a pixel",
         [](DecodedPng* p) {
             p->palette[4 * 15 + 3] = 0;
             p->pixels[5] ^= 2;
         },
         "palette entry 15 is #ffffff00 where #ffffffff was recorded; 1 pixel differs, within x 5 to 5 and y 0 to 0"},
        {"a palette entry more",
         [](DecodedPng* p) {
             p->palette.insert(p->palette.end(), {1, 2, 3, 255});
         },
         "palette entry 16 is #010203ff where none was recorded"},
        {"the size",
         [](DecodedPng* p) {
             p->height = 240;
             p->pixels.resize(640 * 240);
         },
         "a picture of 640x240 indexed where one of 640x480 indexed was recorded"},
    };
    for (const Case& c : cases) {
        DecodedPng changed = picture;
        c.change(&changed);
        EXPECT_EQ(pictureDifference(stored, encodeIndexedPng(changed, 8, 6)), c.difference) << c.what;
    }
    // The palette of the test above is the program's: colour 3 is cyan.
    EXPECT_EQ(std::vector<uint8_t>(&picture.palette[12], &picture.palette[16]),
              (std::vector<uint8_t>{0x00, 0xaa, 0xaa, 0xff}));
}

TEST(GoldenRecordPicture, AFileThatIsNoPngIsComparedByItsBytes) {
    const std::string screen = programScreen();
    EXPECT_EQ(pictureDifference("not a picture", "not a picture"), "");
    EXPECT_EQ(pictureDifference("not a picture", screen), "the recorded file is no PNG (not a PNG file) and differs");
    // Cut short: libpng's complaint, not a crash.
    std::string cut = screen.substr(0, screen.size() / 2);
    std::string difference = pictureDifference(screen, cut);
    EXPECT_EQ(difference.rfind("the file is no PNG (", 0), 0u) << difference;
    DecodedPng picture;
    std::string error;
    EXPECT_FALSE(decodePng(cut, &picture, &error));
    EXPECT_FALSE(error.empty());
}

TEST(GoldenRecordStream, KeepsTheTextWithItsLineBreaksAndSaysWhatItDid) {
    struct Case {
        std::string data, section;
    };
    const Case cases[] = {
        {"", "--- stdout: 0 bytes\n"},
        {"effect 0\nB0 00\n", "--- stdout: 15 bytes\neffect 0\nB0 00\n"},
        {"no end", "--- stdout: 6 bytes, no line break at the end\nno end\n"},
        {"\n", "--- stdout: 1 byte\n\n"},
        {"tab\there\n", "--- stdout: 9 bytes\ntab\there\n"},
        {"C:\\BOOM\r\n", "--- stdout: 9 bytes, escaped\nC:\\\\BOOM\\x0D\n"},
        {std::string("\x1b[1m\xc3\xa9\0", 7),
         "--- stdout: 7 bytes, escaped, no line break at the end\n"
         "\\x1B[1m\\xC3\\xA9\\x00\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(streamSection("stdout", c.data), c.section) << c.data;
    std::string binary(kLargestStoredBinaryBytes + 1, '\0');
    EXPECT_EQ(streamSection("stdout", binary), "--- stdout: " + sizeAndHash(binary) + "\n");
    // Large text stays text.
    std::string text(kLargestStoredBinaryBytes * 4, 'a');
    EXPECT_EQ(streamSection("stderr", text), "--- stderr: 16384 bytes, no line break at the end\n" + text + "\n");
}

TEST(GoldenRecordFiles, KeepsEveryFileButLargeBinariesAsItself) {
    EXPECT_EQ(sizeAndHash(""), "0 bytes, FNV-1a cbf29ce484222325");
    EXPECT_EQ(sizeAndHash("a"), "1 byte, FNV-1a af63dc4c8601ec8c");
    const std::string smallBinary(kLargestStoredBinaryBytes, '\x01');
    const std::string largeBinary(kLargestStoredBinaryBytes + 1, '\x01');
    const std::string bank = "&H0&H0\r\n";
    EXPECT_TRUE(storedAsItself("a.dro", smallBinary));
    EXPECT_FALSE(storedAsItself("a.wav", largeBinary));
    EXPECT_TRUE(storedAsItself("shot1.png", largeBinary));
    EXPECT_TRUE(storedAsItself("BOOM.SFX", bank));
    EXPECT_TRUE(storedAsItself("a.h", std::string(kLargestStoredTextBytes, 'x')));
    EXPECT_FALSE(storedAsItself("a.h", std::string(kLargestStoredTextBytes + 1, 'x')));
    EXPECT_TRUE(isPlainText(bank));
    EXPECT_FALSE(isPlainText(std::string("a\0b", 3)));
}

TEST(GoldenRecordFiles, NamesEveryFileThatDiffersAndWhere) {
    const GoldenRecord expected = {{"run.txt", "status 0\n--- stdout: 0 bytes\n"},
                                   {"ports.txt", "out 388 20\nout 389 01\n"},
                                   {"DIR/A.SFX", "&H0\r\n"},
                                   {"O/a.dro", std::string("DBRAWOPL\0\1", 10)},
                                   {"shot1.png", programScreen()}};
    EXPECT_TRUE(recordDifferences(expected, expected).empty());
    GoldenRecord actual = expected;
    actual["run.txt"] = "status 1\n--- stdout: 0 bytes\n";
    actual["ports.txt"] = "out 388 20\n";
    actual["O/a.dro"] = std::string("DBRAWOPL\0\2", 10);
    actual.erase("DIR/A.SFX");
    actual["DIR/B.SFX"] = "&H0\r\n";
    EXPECT_EQ(
        recordDifferences(expected, actual),
        (std::vector<std::string>{"DIR/A.SFX: recorded, but not made now", "DIR/B.SFX: made now, but not in the record",
                                  "O/a.dro: differs from byte 9 on (10 bytes where 10 bytes recorded)",
                                  "ports.txt: line 2 differs\n      recorded: out 389 01\n      now:      (end)",
                                  "run.txt: line 1 differs\n      recorded: status 0\n      now:      status 1"}));
    actual = expected;
    actual["DIR/A.SFX"] = "&H0\n";
    EXPECT_EQ(recordDifferences(expected, actual),
              (std::vector<std::string>{"DIR/A.SFX: line 1 differs\n      recorded: &H0\\r\n      now:      &H0"}));
    actual["DIR/A.SFX"] = "&H0\r";
    EXPECT_EQ(recordDifferences(expected, actual), (std::vector<std::string>{"DIR/A.SFX: the line breaks differ"}));
    actual["DIR/A.SFX"] = "&H0\r\n\n";
    EXPECT_EQ(recordDifferences(expected, actual),
              (std::vector<std::string>{"DIR/A.SFX: line 2 differs\n      recorded: (end)\n      now:      "}));
}

TEST(GoldenRecordFiles, WritesTheRecordWholeAndNothingElse) {
    ScratchDir dir;
    const std::string folder = dir.path() + "/sessions/01_case";
    const std::string screen = programScreen();
    const std::string reencoded = encodeIndexedPng(decoded(screen), 8, 0);
    std::string error;
    ASSERT_TRUE(writeRecord(
        folder, {{"run.txt", "status 0\n"}, {"shot1.png", screen}, {"DIR/A.SFX", "a"}, {"DIR/sub/B.SFX", "b"}}, &error))
        << error;
    EXPECT_EQ(
        readRecord(folder),
        (GoldenRecord{{"run.txt", "status 0\n"}, {"shot1.png", screen}, {"DIR/A.SFX", "a"}, {"DIR/sub/B.SFX", "b"}}));
    // Again, with a screen that shows the same in other bytes, a file
    // changed and two gone: the screen stays as it was stored, and no
    // empty folder is left.
    ASSERT_TRUE(writeRecord(folder, {{"run.txt", "status 1\n"}, {"shot1.png", reencoded}}, &error)) << error;
    EXPECT_EQ(readRecord(folder), (GoldenRecord{{"run.txt", "status 1\n"}, {"shot1.png", screen}}));
    EXPECT_FALSE(std::filesystem::exists(folder + "/DIR"));
    // A screen that shows something else is written.
    DecodedPng changed = decoded(screen);
    changed.pixels[0] ^= 1;
    const std::string other = encodeIndexedPng(changed, 4, 9);
    ASSERT_TRUE(writeRecord(folder, {{"run.txt", "status 1\n"}, {"shot1.png", other}}, &error)) << error;
    EXPECT_EQ(readRecord(folder).at("shot1.png"), other);
    EXPECT_TRUE(readRecord(dir.path() + "/nothing").empty());
}

TEST(GoldenRecordFiles, SaysWhenTheFolderCannotBeWritten) {
    ScratchDir dir;
    dir.write("file", "in the way");
    std::string error;
    EXPECT_FALSE(writeRecord(dir.file("file"), {{"run.txt", "status 0\n"}}, &error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
}

}  // namespace
