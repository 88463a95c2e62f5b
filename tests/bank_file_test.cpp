#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "files/bank_file.h"
#include "dos/dos_drive.h"
#include "hosts/headless/headless.h"
#include "sound/register_string.h"
#include "support/test_support.h"

namespace {
class BankFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        useBackend(&machine);
        useDriveAt(dir.path());
        initEffectTable();
    }
    std::vector<std::string> lines(int count, const std::string& line) { return std::vector<std::string>(count, line); }
    HeadlessBackend machine;
    ScratchDir dir;
};
}  // namespace

TEST_F(BankFileTest, SaveAfterStartUpGivesTheDefaultFile) {
    ASSERT_TRUE(saveBank("NEW.SFX"));
    std::vector<std::string> expected = lines(26, kZeroLine);
    expected[0] = kDefaultLine0;
    std::string text = dir.read("NEW.SFX");
    EXPECT_EQ(text.size(), 1690u);
    EXPECT_EQ(text, bankText(expected));
}

TEST_F(BankFileTest, RoundTripKeepsEveryFieldInRange) {
    for (int n = 0; n < 26; ++n) {
        EffectRecord& e = EffectTable[n];
        int k = 0;
        for (int f = 1; f <= 23; ++f) {
            static const int16_t limits[23] = {1,  1,  1,  1,  15,   15, 63, 63, 15, 15, 15, 15,
                                               15, 15, 15, 15, 1023, 7,  1,  7,  8,  3,  3};
            effectField(e, f) = static_cast<int16_t>((n * 7 + f * 13 + k++) % (limits[f - 1] + 1));
        }
    }
    EffectRecord before[26];
    std::copy(std::begin(EffectTable), std::end(EffectTable), before);
    ASSERT_TRUE(saveBank("RT.SFX"));
    initEffectTable();
    ASSERT_TRUE(loadBank("RT.SFX"));
    for (int n = 0; n < 26; ++n) EXPECT_EQ(EffectTable[n], before[n]) << "effect " << n;
}

TEST_F(BankFileTest, OutOfRangeWaveFormsStillReadBack) {
    EffectTable[0].modWaveForm = 200;
    EffectTable[0].carWaveForm = 17;
    EffectTable[0].modAttenuation = 200;
    ASSERT_TRUE(saveBank("W.SFX"));
    initEffectTable();
    ASSERT_TRUE(loadBank("W.SFX"));
    EXPECT_EQ(EffectTable[0].modWaveForm, 200);
    EXPECT_EQ(EffectTable[0].carWaveForm, 17);
    EXPECT_EQ(EffectTable[0].modAttenuation, 200);
    EXPECT_EQ(EffectTable[0].frequencyNumber, 768);  // later tokens not shifted
    EXPECT_EQ(EffectTable[0].octave, 5);
}

TEST_F(BankFileTest, LoaderEdgeCases) {
    std::vector<std::string> l = lines(27, kZeroLine);
    l[0] = "&h00&h80&hc0&h00&h00&hb7&h49&h78&h64&h00&hc0&h01&h00&h00&h37&h0";  // lower case
    l[1] = "&H00&H00&H00&H00&H00&H00&H00&H00&H00&HFF&HC0&H00&H00&H00&H3F&H3";  // 1023, octave 7
    l[2] = "";                                                                 // empty line
    l[3] = "&H00&H80&HC0&H00";                                                 // short line
    l[4] = std::string(kDefaultLine0) + "&H7 and more text after position 64";
    l[5] = "&H00&H00&H00 200&H00&H00&H00&H00&H00&H00&HC0&H00  -1&H00&H20&H0";  // decimal windows
    l[26] = "this 27th line is ignored";
    EffectTable[2].modAttack = 9;
    dir.write("E.SFX", bankText(l));
    const EffectRecord def = EffectTable[0];
    ASSERT_TRUE(loadBank("E.SFX"));
    EXPECT_EQ(EffectTable[0], def);
    EXPECT_EQ(EffectTable[1].frequencyNumber, 1023);
    EXPECT_EQ(EffectTable[1].octave, 7);
    EXPECT_EQ(EffectTable[1].channel, 3);
    EXPECT_EQ(EffectTable[2], EffectRecord{});
    EXPECT_EQ(EffectTable[3].modTremolo, 1);
    EXPECT_EQ(EffectTable[3].carVibrato, 1);
    EXPECT_EQ(EffectTable[3].octave, 0);
    EXPECT_EQ(EffectTable[4], def);  // characters after position 64 are ignored
    EXPECT_EQ(EffectTable[5].modAttenuation, 200);
    EXPECT_EQ(EffectTable[5].modWaveForm, -1);
}

TEST_F(BankFileTest, LineEndsOtherThanCrLf) {
    std::string text;
    for (int i = 0; i < 25; ++i) text += std::string(i == 0 ? kDefaultLine0 : kZeroLine) + (i % 2 ? "\n" : "\r\n");
    text += std::string(kDefaultLine0);  // the last line has no end at all
    dir.write("L.SFX", text);
    ASSERT_TRUE(loadBank("L.SFX"));
    EXPECT_EQ(EffectTable[25], EffectTable[0]);
}

TEST_F(BankFileTest, FailedLoadsLeaveTheTableAsItWas) {
    EffectTable[7].carAttack = 3;
    EffectRecord before[26];
    std::copy(std::begin(EffectTable), std::end(EffectTable), before);
    dir.write("SHORT.SFX", bankText(lines(25, kDefaultLine0)));
    std::string why;
    EXPECT_FALSE(loadBank("SHORT.SFX", &why));
    EXPECT_EQ(why, "it has 25 of the 26 lines of a bank");
    EXPECT_FALSE(loadBank("MISSING.SFX", &why));
    EXPECT_EQ(why, "no such file");
    mkdir(dir.file("D.SFX").c_str(), 0755);
    EXPECT_FALSE(loadBank("D.SFX", &why));
    EXPECT_EQ(why, "is a directory");
    dir.write("HUGE.SFX", std::string(200000, 'x'));
    EXPECT_FALSE(loadBank("HUGE.SFX", &why));
    for (int n = 0; n < 26; ++n) EXPECT_EQ(EffectTable[n], before[n]);
}

TEST_F(BankFileTest, NamesAreFoundWithoutRegardToCase) {
    dir.write("boom.sfx", bankText(lines(26, kDefaultLine0)));
    EXPECT_EQ(fileExists("BOOM.SFX"), 1);
    EXPECT_EQ(fileExists("Boom.Sfx"), 1);
    EXPECT_EQ(fileExists("BOOMS.SFX"), 0);
    EXPECT_EQ(fileExists("*.SFX"), 1);
    EXPECT_EQ(fileExists("B??M.SFX"), 1);
    EXPECT_TRUE(loadBank("BOOM.SFX"));
    EXPECT_EQ(EffectTable[25], EffectTable[0]);
    // Saving under the upper-case name replaces the file rather than adding a twin.
    ASSERT_TRUE(saveBank("BOOM.SFX"));
    EXPECT_FALSE(dir.exists("BOOM.SFX") && dir.exists("boom.sfx") && dir.read("BOOM.SFX") != dir.read("boom.sfx"));
    EXPECT_EQ(driveInUse().list().size(), 1u);
}

TEST_F(BankFileTest, FailedSaveLeavesTheOldFile) {
    std::string old = bankText(lines(26, kDefaultLine0));
    dir.write("KEEP.SFX", old);
    // Read-only for root too.
    chmod(dir.file("KEEP.SFX").c_str(), 0444);
    std::string why;
    EXPECT_FALSE(saveBank("KEEP.SFX", &why));
    EXPECT_EQ(why, "the file is read-only");
    EXPECT_FALSE(saveBank("BAD\"NAME.SFX", &why));
    EXPECT_EQ(why, "the name is not allowed");
    EXPECT_FALSE(saveBank("SUB/X.SFX", &why));
    EXPECT_EQ(dir.read("KEEP.SFX"), old);
    EXPECT_EQ(driveInUse().list().size(), 1u);  // no temporary file left behind
}

TEST_F(BankFileTest, ByteOrderMarksAndDoubledCarriageReturns) {
    std::vector<std::string> l = lines(26, kZeroLine);
    l[0] = kDefaultLine0;
    l[1] = "&H00&H21&H22&H3F&H10&HF5&H7A&H12&H34&H99&HC0&H0D&H03&H01&H2E&H4";
    l[25] = "&H00&H01&H80&H12&H21&H20&HC6&HFE&H25&H05&HC0&H09&H00&H02&H3A&H8";
    const std::string good = bankText(l);
    dir.write("GOOD.SFX", good);
    ASSERT_TRUE(loadBank("GOOD.SFX"));
    EffectRecord wanted[26];
    std::copy(std::begin(EffectTable), std::end(EffectTable), wanted);
    // UTF-16 text as two editors write it, with and without a mark.
    auto utf16 = [](const std::string& text, bool bigEndian, bool mark) {
        std::string out = mark ? (bigEndian ? "\xFE\xFF" : "\xFF\xFE") : "";
        for (char c : text) out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
        return out;
    };
    std::string crCrLf;
    for (const auto& line : l) crCrLf += line + "\r\r\n";
    struct Case {
        const char* what;
        std::string text;
        const char* outcome;  // "loaded": the 26 effects of GOOD.SFX
    } cases[] = {
        {"a UTF-8 byte-order mark", "\xEF\xBB\xBF" + good, "loaded"},
        {"CR CR LF line ends", crCrLf, "loaded"},
        {"a mark and CR CR LF", "\xEF\xBB\xBF" + crCrLf, "loaded"},
        {"UTF-16 little-endian with its mark", utf16(good, false, true), "not a bank file (UTF-16 text)"},
        {"UTF-16 big-endian with its mark", utf16(good, true, true), "not a bank file (UTF-16 text)"},
        {"UTF-16 little-endian without a mark", utf16(good, false, false), "not a bank file (UTF-16 text)"},
        {"UTF-16 big-endian without a mark", utf16(good, true, false), "not a bank file (UTF-16 text)"},
        // Only at the start is it a mark; a lone CR still ends a line.
        {"a mark on the second line", l[0] + "\r\n\xEF\xBB\xBF" + good.substr(l[0].size() + 2), "marked"},
        {"CR CR then text", l[0] + "\r\r" + good.substr(l[0].size() + 2), "lone CR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        initEffectTable();
        EffectTable[4].carDecay = 2;
        EffectRecord before[26];
        std::copy(std::begin(EffectTable), std::end(EffectTable), before);
        dir.write("CASE.SFX", c.text);
        std::string why;
        BankLoad loaded;
        bool ok = loadBank("CASE.SFX", &why, &loaded);
        if (std::string(c.outcome) == "loaded") {
            ASSERT_TRUE(ok) << why;
            EXPECT_TRUE(loaded.looksLikeBank);
            for (int n = 0; n < 26; ++n) EXPECT_EQ(EffectTable[n], wanted[n]) << "effect " << n;
        } else if (std::string(c.outcome) == "marked") {
            ASSERT_TRUE(ok) << why;
            EXPECT_EQ(EffectTable[0], wanted[0]);
            EXPECT_FALSE(EffectTable[1] == wanted[1]);
        } else if (std::string(c.outcome) == "lone CR") {
            ASSERT_TRUE(ok) << why;
            EXPECT_EQ(EffectTable[1], EffectRecord{});  // the empty line between the two CRs
            EXPECT_EQ(EffectTable[2], wanted[1]);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(why, c.outcome);
            for (int n = 0; n < 26; ++n) EXPECT_EQ(EffectTable[n], before[n]) << "effect " << n;
        }
    }
}

TEST_F(BankFileTest, AFileWithoutARegisterStringLoadsWithANote) {
    struct Case {
        const char* what;
        std::string text;
        bool looksLikeBank;
    } cases[] = {
        {"a text of 30 lines", bankText(lines(30, "a line of some text file")), false},
        {"26 empty lines", bankText(lines(26, "")), false},
        {"numbers without &H", bankText(lines(26, "  12  34  56")), false},
        {"&H without a digit", bankText(lines(26, "&Hzz and so on")), false},
        {"one register string among text",
         [&] {
             std::vector<std::string> l = lines(26, "text");
             l[17] = kZeroLine;
             return bankText(l);
         }(),
         true},
        {"lower-case &h", bankText(lines(26, "&h00&h80")), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("CASE.SFX", c.text);
        BankLoad loaded;
        ASSERT_TRUE(loadBank("CASE.SFX", nullptr, &loaded));
        EXPECT_EQ(loaded.looksLikeBank, c.looksLikeBank);
    }
    // Every bank this system writes, and every hand-edited bank the tests
    // keep, loads without the note.
    ASSERT_TRUE(saveBank("SAVED.SFX"));
    EffectTable[0] = EffectRecord{};
    ASSERT_TRUE(saveBank("ZEROS.SFX"));
    std::vector<std::string> names = {"SAVED.SFX", "ZEROS.SFX"};
    for (const std::string folder : {"/tests/golden/banks", "/tests/fuzz/corpus/bank_file_fuzz"}) {
        std::string from = std::string(SFXED_SOURCE_DIR) + folder;
        if (DIR* d = opendir(from.c_str())) {
            while (dirent* e = readdir(d)) {
                if (e->d_name[0] == '.') continue;
                std::ifstream in(from + "/" + e->d_name, std::ios::binary);
                std::stringstream text;
                text << in.rdbuf();
                std::string name = std::string("K") + std::to_string(names.size()) + ".SFX";
                dir.write(name, text.str());
                names.push_back(name);
            }
            closedir(d);
        }
    }
    EXPECT_GE(names.size(), 12u);
    int loadedCount = 0;
    for (const auto& name : names) {
        BankLoad loaded;
        if (!loadBank(name, nullptr, &loaded)) continue;  // short and empty files
        ++loadedCount;
        EXPECT_TRUE(loaded.looksLikeBank) << name;
    }
    EXPECT_GE(loadedCount, 9);
}
