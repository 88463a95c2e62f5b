// The formats of Ad Lib's own tools (instruments/adlib.cpp), read from files
// written here from their public descriptions.
//
// BNK: Ad Lib's "Structure of .BNK files" (BKFORMAT.TXT, January 1989) and
// ModdingWiki's "AdLib Instrument Bank Format": the version, "ADLIB-", the
// numbers of entries used and in all, the offsets of the name list and of
// the data (32-bit), 8 bytes of padding; name records of an index into the
// data, a used flag and 9 bytes of name; data records of 30 bytes: mode (0
// melodic, 1 percussive), voice number, 13 parameter bytes of the
// modulator and of the carrier, the two wave forms. INS: ModdingWiki's
// "AdLib Instrument Format": a 16-bit 0, the same 13 parameters of each
// operator as 16-bit numbers, in the 80-byte files the two wave forms as
// 16-bit numbers and 22 more bytes. The order of the 13 (KSL, multiple,
// feedback, attack, sustain level, sustaining, decay, release, output level,
// AM, vibrato, KSR, FM) and FM = 1 for frequency modulation (0xC0 bit 0 =
// 0): AdPlug's rol.cpp, which reads BNK files for ROL songs.
#include <gtest/gtest.h>

#include "instruments/formats.h"
#include "support/instrument_bytes.h"

namespace {

// The 13 parameters of a modulator and of a carrier, and what they mean as
// registers: 0x20 = AM, VIB, EG, KSR, MULT; 0x40 = KSL, level; 0x60, 0x80.
const int kModulator[13] = {2, 1, 5, 15, 3, 1, 2, 7, 21, 1, 0, 1, 1};  // FM, feedback 5
const int kCarrier[13] = {1, 2, 0, 14, 6, 0, 4, 5, 0, 0, 1, 0, 0};
const OperatorRegisters kModulatorRegisters{0xB1, 0x95, 0xF2, 0x37, 0x01};
const OperatorRegisters kCarrierRegisters{0x42, 0x40, 0xE4, 0x65, 0x02};

std::string bnkOf(const std::vector<std::pair<std::string, bool>>& names, const std::vector<int>& percussive) {
    std::string s(28, '\0');
    s[0] = 1;
    s.replace(2, 6, "ADLIB-");
    putLe16(&s, 8, static_cast<int>(names.size()));
    putLe16(&s, 10, static_cast<int>(names.size()));
    putLe32(&s, 12, 28);
    putLe32(&s, 16, static_cast<uint32_t>(28 + 12 * names.size()));
    // The name list is sorted by name; here its index runs backwards.
    for (size_t i = 0; i < names.size(); ++i) {
        std::string r(12, '\0');
        putLe16(&r, 0, static_cast<int>(names.size() - 1 - i));
        r[2] = names[i].second ? 1 : 0;
        r.replace(3, names[i].first.size(), names[i].first);
        s += r;
    }
    for (size_t d = 0; d < names.size(); ++d) {
        std::string r(30, '\0');
        r[0] = static_cast<char>(percussive[d] != 0);
        r[1] = static_cast<char>(percussive[d]);
        for (int p = 0; p < 13; ++p) {
            r[2 + p] = static_cast<char>(kModulator[p]);
            r[15 + p] = static_cast<char>(kCarrier[p]);
        }
        r[28] = 1;
        r[29] = 2;
        s += r;
    }
    return s;
}

TEST(AdlibBnk, ReadsNamesAndTheirDataRecords) {
    std::string bytes = bnkOf({{"BASS1", true}, {"SNARE", true}, {"unused", false}}, {0, 7, 0});
    InstrumentFile f;
    std::string why;
    ASSERT_TRUE(readAdlibBnk(bytes, &f, &why)) << why;
    ASSERT_EQ(f.instruments.size(), 3u);
    EXPECT_EQ(f.instruments[0].name, "BASS1");
    EXPECT_EQ(f.instruments[0].voice[0].modulator, kModulatorRegisters);
    EXPECT_EQ(f.instruments[0].voice[0].carrier, kCarrierRegisters);
    EXPECT_EQ(f.instruments[0].voice[0].feedbackConnection, 0x0A);
    // SNARE's index is 1: the percussive record with voice number 7.
    EXPECT_TRUE(f.instruments[1].percussion);
    EXPECT_EQ(f.instruments[1].rhythmDrum, RhythmDrum::snare);
    EXPECT_FALSE(f.instruments[0].percussion) << "BASS1's index is 2, a melodic record";
    EXPECT_TRUE(f.instruments[2].blank);
}

TEST(AdlibBnk, RefusesWhatRunsPastItsEnd) {
    std::string good = bnkOf({{"A", true}}, {0});
    std::string names = good, data = good;
    putLe16(&names, 10, 40);
    putLe16(&data, 28, 9);
    struct Case {
        std::string bytes, says;
    } cases[] = {
        {std::string("\x01\x00"
                     "ADLIB",
                     7),
         "not an AdLib BNK bank"},
        {good.substr(0, 20), "too short for an AdLib BNK header"},
        {names, "its 40 names at offset 28 run past its end"},
        {data, "the data of instrument 0 lies past its end"},
        {good.substr(0, good.size() - 1), "the data of instrument 0 lies past its end"},
    };
    for (const Case& c : cases) {
        InstrumentFile f;
        std::string why;
        EXPECT_FALSE(readAdlibBnk(c.bytes, &f, &why));
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
    }
}

std::string insOf(size_t size) {
    std::string s(size, '\0');
    for (int p = 0; p < 13; ++p) {
        putLe16(&s, 2 + 2 * p, kModulator[p]);
        putLe16(&s, 28 + 2 * p, kCarrier[p]);
    }
    if (size == 80) {
        putLe16(&s, 54, 1);
        putLe16(&s, 56, 2);
        s.replace(58, 6, "Violin");
    }
    return s;
}

TEST(AdlibIns, ReadsBothSizes) {
    for (size_t size : {54u, 80u}) {
        SCOPED_TRACE(size);
        InstrumentFile f;
        std::string why;
        ASSERT_TRUE(readAdlibIns(insOf(size), &f, &why)) << why;
        const InstrumentVoice& v = f.instruments[0].voice[0];
        OperatorRegisters mod = kModulatorRegisters, car = kCarrierRegisters;
        if (size == 54) mod.wave = car.wave = 0;  // no wave forms in the short files
        EXPECT_EQ(v.modulator, mod);
        EXPECT_EQ(v.carrier, car);
        EXPECT_EQ(v.feedbackConnection, 0x0A);
        EXPECT_EQ(f.instruments[0].name, size == 80 ? "Violin" : "");
    }
}

// Without a signature, the size and the ranges of the parameters tell an
// INS from other files.
TEST(AdlibIns, KnowsOtherFilesOfItsSize) {
    std::string highByte = insOf(80), outOfRange = insOf(80), leading = insOf(80), wave = insOf(80);
    highByte[3] = 1;
    putLe16(&outOfRange, 2 + 2 * 8, 64);  // output level 64
    leading[0] = 1;
    putLe16(&wave, 56, 9);
    struct Case {
        std::string bytes, says;
    } cases[] = {
        {insOf(80).substr(0, 79), "79 bytes, not 54 or 80"},
        {highByte, "above its range"},
        {outOfRange, "a parameter is 64, above its range 0 to 63"},
        {leading, "does not start with a 16-bit 0"},
        {wave, "a wave form is 9"},
    };
    for (const Case& c : cases) {
        InstrumentFile f;
        std::string why;
        EXPECT_FALSE(readAdlibIns(c.bytes, &f, &why));
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
        EXPECT_EQ(readerFor(c.bytes, &why), nullptr);
    }
    std::string why;
    EXPECT_EQ(readerFor(insOf(54), &why), readAdlibIns);
}

}  // namespace
