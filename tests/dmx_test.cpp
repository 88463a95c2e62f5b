// The DMX OP2 bank and the GENMIDI lump of WAD files (instruments/dmx.cpp),
// checked against files written here from the formats' public
// descriptions and against the GENMIDI lump of Debian's Freedoom WADs.
//
// OP2: "DMX OP2 Bank Format" (the OPL3 Bank Editor's format documents) and
// ModdingWiki's "OP2 Bank Format": "#OPL_II#", 175 records of 36 bytes
// (flags 0x01 fixed pitch and 0x04 double voice, fine tuning, fixed note,
// two voices of 16 bytes: modulator 0x20, 0x60, 0x80, 0xE0, key scale,
// level, feedback/connection, the carrier's six, an unused byte, a signed
// note offset), then 175 names of 32 bytes. What the fields mean when played
// (the fixed note replaces the key and its offset is not applied; the
// percussion keys 35 to 81 play key 60; key 0 sounds at C0, 16.35 Hz): the
// frequency table and FrequencyForVoice of Chocolate Doom's i_oplmusic.c.
// WAD: the Doom wiki's "WAD" page: "IWAD" or "PWAD", the number of lumps
// and the directory's offset (32-bit), entries of offset, size and an 8-byte
// name.
#include <gtest/gtest.h>

#include "instruments/formats.h"
#include "support/instrument_bytes.h"

namespace {

// An OP2 bank from the description, all records 0 but the ones set.
struct Op2Builder {
    std::string bytes = "#OPL_II#" + std::string(175 * 36 + 175 * 32, '\0');
    size_t record(int i) const { return 8 + static_cast<size_t>(i) * 36; }
    void flags(int i, int flags, int fine, int note) {
        putLe16(&bytes, record(i), flags);
        bytes[record(i) + 2] = static_cast<char>(fine);
        bytes[record(i) + 3] = static_cast<char>(note);
    }
    // The 16 bytes of voice v: the six modulator bytes, 0xC0, the six
    // carrier bytes (each in the file's order: 0x20, 0x60, 0x80, 0xE0, key
    // scale, level), the unused byte and the offset.
    void voice(int i, int v, const std::string& thirteen, int offset) {
        size_t at = record(i) + 4 + 16 * static_cast<size_t>(v);
        bytes.replace(at, 13, thirteen);
        putLe16(&bytes, at + 14, offset);
    }
    void name(int i, const std::string& n) { bytes.replace(8 + 175 * 36 + static_cast<size_t>(i) * 32, n.size(), n); }
};

TEST(Op2, ReadsWhatTheDescriptionsLayOut) {
    Op2Builder b;
    // Instrument 0: modulator 0x20=0x31 0x60=0xF2 0x80=0x53 0xE0=0x01, key
    // scale 0x80 and level 0x15 (one 0x40 byte, 0x95); 0xC0 = 0x0C; carrier
    // 0x21 0xE4 0x65 0x02, key scale 0x40, level 0x3F; offset -12.
    b.voice(0, 0, std::string("\x31\xF2\x53\x01\x80\x15\x0C\x21\xE4\x65\x02\x40\x3F", 13), -12);
    b.name(0, "Grand Piano");
    // Instrument 3, a double voice with a second voice an octave up.
    b.flags(3, 0x04, 0x82, 0);
    b.voice(3, 0, std::string("\x01\x11\x22\x00\x00\x10\x01\x02\x33\x44\x00\x00\x00", 13), 0);
    b.voice(3, 1, std::string("\x05\x55\x66\x03\xC0\x07\x0E\x06\x77\x88\x00\x00\x09", 13), 12);
    b.name(3, "Honky");
    // Percussion key 38 (record 131): fixed pitch at key 32.
    b.flags(131, 0x01, 0x80, 32);
    b.voice(131, 0, std::string("\x0F\xF8\x0F\x02\x00\x00\x0E\x00\xD7\x77\x00\x00\x00", 13), 5);
    b.name(131, "Snare");
    // Percussion key 40 (record 133) without a fixed pitch: key 60.
    b.voice(133, 0, std::string("\x01\xF0\x0F\x00\x00\x00\x00\x01\xF0\x0F\x00\x00\x00", 13), -3);
    InstrumentFile f;
    std::string why;
    ASSERT_TRUE(readOp2(b.bytes, &f, &why)) << why;
    ASSERT_EQ(f.instruments.size(), 175u);

    const Instrument& piano = f.instruments[0];
    EXPECT_EQ(piano.name, "Grand Piano");
    EXPECT_EQ(piano.voice[0].modulator, (OperatorRegisters{0x31, 0x95, 0xF2, 0x53, 0x01}));
    EXPECT_EQ(piano.voice[0].carrier, (OperatorRegisters{0x21, 0x7F, 0xE4, 0x65, 0x02}));
    EXPECT_EQ(piano.voice[0].feedbackConnection, 0x0C);
    // DMX plays a key an octave up: its -12 is the equal-tempered key.
    EXPECT_EQ(piano.voice[0].noteOffset, 0);
    EXPECT_FALSE(piano.doubleVoice || piano.percussion);
    EXPECT_EQ(piano.fixedNote, -1);

    const Instrument& honky = f.instruments[3];
    EXPECT_TRUE(honky.doubleVoice);
    EXPECT_EQ(honky.voice[1].modulator, (OperatorRegisters{0x05, 0xC7, 0x55, 0x66, 0x03}));
    EXPECT_EQ(honky.voice[1].feedbackConnection, 0x0E);
    EXPECT_EQ(honky.voice[1].noteOffset, 24);

    const Instrument& snare = f.instruments[131];
    EXPECT_TRUE(snare.percussion);
    EXPECT_EQ(snare.percussionKey, 38);
    EXPECT_EQ(snare.fixedNote, 32);
    EXPECT_EQ(snare.voice[0].noteOffset, 12) << "a fixed note is played without its offset, an octave up";

    const Instrument& other = f.instruments[133];
    EXPECT_EQ(other.percussionKey, 40);
    EXPECT_EQ(other.fixedNote, 60);
    EXPECT_EQ(other.voice[0].noteOffset, 9);
    EXPECT_EQ(f.instruments[174].percussionKey, 81);
}

TEST(Op2, RefusesWhatIsNoBank) {
    Op2Builder b;
    struct Case {
        std::string bytes, says;
    } cases[] = {
        {"", "not a DMX OP2 bank"},
        {"#OPL_I#", "not a DMX OP2 bank"},
        {b.bytes.substr(0, b.bytes.size() - 1), "too short for a DMX OP2 bank of 175 instruments (11907 bytes"},
    };
    for (const Case& c : cases) {
        InstrumentFile f;
        std::string why;
        EXPECT_FALSE(readOp2(c.bytes, &f, &why));
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
    }
}

TEST(Op2, WhatTheWriterWritesReadsBack) {
    std::vector<Instrument> in(3);
    in[0].name = "plain";
    in[0].voice[0] = {{0x21, 0x8F, 0xF1, 0x52, 0x01}, {0x01, 0x00, 0xC3, 0x34, 0x00}, 0x0B, -5};
    in[1].name = std::string(31, 'n');
    in[1].doubleVoice = true;
    in[1].voice[0] = {{0x11, 0x00, 0x11, 0x11, 0x00}, {0x12, 0x00, 0x12, 0x12, 0x00}, 0x01, 0};
    in[1].voice[1] = {{0x13, 0x40, 0x13, 0x13, 0x02}, {0x14, 0x00, 0x14, 0x14, 0x03}, 0x02, 7};
    in[2].name = "fixed";
    in[2].fixedNote = 40;
    in[2].voice[0] = {{0x0F, 0x00, 0xF8, 0x0F, 0x00}, {0x00, 0x00, 0xD7, 0x77, 0x00}, 0x0E, 12};
    in[2].voice[1].noteOffset = 12;
    std::vector<std::string> lost;
    std::string bytes = op2File(in, &lost);
    EXPECT_TRUE(lost.empty()) << lost.front();
    EXPECT_EQ(bytes.size(), 11908u);
    // The piece of the layout a player reads first: the flags, the fixed
    // note, the offset of the file's own count (5 below the equal-tempered).
    EXPECT_EQ(bytes.substr(8, 4), std::string("\x00\x00\x80\x00", 4));
    EXPECT_EQ(static_cast<int16_t>(static_cast<uint8_t>(bytes[8 + 18]) | static_cast<uint8_t>(bytes[8 + 19]) << 8),
              -17);
    EXPECT_EQ(bytes.substr(8 + 72, 4), std::string("\x01\x00\x80\x28", 4));
    InstrumentFile f;
    std::string why;
    ASSERT_TRUE(readOp2(bytes, &f, &why)) << why;
    for (size_t i = 0; i < in.size(); ++i) EXPECT_EQ(f.instruments[i], in[i]) << i;
    for (size_t i = in.size(); i < 128; ++i) EXPECT_TRUE(isEmptySlot(f.instruments[i])) << i;

    in[0].name = std::string(40, 'x');
    in[0].fourOperators = true;
    lost.clear();
    op2File(in, &lost);
    ASSERT_EQ(lost.size(), 2u);
    EXPECT_NE(lost[0].find("names longer than 31"), std::string::npos);
    EXPECT_NE(lost[1].find("four-operator"), std::string::npos);
}

// A WAD of the given lumps (name, bytes), the directory at its end.
std::string wadOf(const std::string& kind, const std::vector<std::pair<std::string, std::string>>& lumps) {
    std::string s = kind + std::string(8, '\0');
    std::string dir;
    for (const auto& [name, data] : lumps) {
        std::string entry(16, '\0');
        putLe32(&entry, 0, static_cast<uint32_t>(s.size()));
        putLe32(&entry, 4, static_cast<uint32_t>(data.size()));
        entry.replace(8, name.size(), name);
        dir += entry;
        s += data;
    }
    putLe32(&s, 4, static_cast<uint32_t>(lumps.size()));
    putLe32(&s, 8, static_cast<uint32_t>(s.size()));
    return s + dir;
}

TEST(Wad, TakesTheLastGenmidiLump) {
    Op2Builder first, second;
    first.name(0, "first");
    second.name(0, "second");
    for (const char* kind : {"IWAD", "PWAD"}) {
        std::string wad = wadOf(kind, {{"PLAYPAL", "xyz"}, {"GENMIDI", first.bytes}, {"genmidi", second.bytes}});
        InstrumentFile f;
        std::string why;
        ASSERT_TRUE(readWad(wad, &f, &why)) << why;
        EXPECT_EQ(f.instruments[0].name, "second");
        EXPECT_NE(f.format.find("GENMIDI"), std::string::npos);
    }
}

TEST(Wad, SaysWhyItHasNoInstruments) {
    Op2Builder op2;
    std::string good = wadOf("IWAD", {{"GENMIDI", op2.bytes}});
    std::string pastEnd = good;
    putLe32(&pastEnd, 8, static_cast<uint32_t>(good.size() - 8));  // the directory runs out
    std::string lumpPastEnd = good;
    putLe32(&lumpPastEnd, good.size() - 12, static_cast<uint32_t>(good.size()));
    std::string huge = good;
    putLe32(&huge, 4, 0xFFFFFFF0u);
    struct Case {
        std::string bytes, says;
    } cases[] = {
        {"IWA", "not a WAD file"},
        {"PWAD\x01", "too short for a WAD header"},
        {wadOf("PWAD", {{"D_RUNNIN", "MUS"}}), "without a GENMIDI lump"},
        {wadOf("PWAD", {{"GENMIDI", "#OPL_II#"}}), "its GENMIDI lump is too short"},
        {wadOf("PWAD", {{"GENMIDI", "MUS\x1A"}}), "its GENMIDI lump is not a DMX OP2 bank"},
        {pastEnd, "runs past its end"},
        {lumpPastEnd, "its GENMIDI lump runs past its end"},
        {huge, "runs past its end"},
    };
    for (const Case& c : cases) {
        InstrumentFile f;
        std::string why;
        EXPECT_FALSE(readWad(c.bytes, &f, &why)) << c.says;
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
    }
}

// ------------------------------------------------- Freedoom's GENMIDI

TEST(Wad, FreedoomsGenmidiHoldsWhatItsBytesSay) {
    std::vector<std::string> wads = freedoomWads();
    if (wads.empty()) GTEST_SKIP() << "Debian's freedoom is not installed (scripts/install-deps installs it)";
    for (const std::string& path : wads) {
        SCOPED_TRACE(path);
        std::string wad = wholeFile(path), lump = wadLump(wad, "GENMIDI");
        ASSERT_EQ(lump.substr(0, 8), "#OPL_II#");
        InstrumentFile f;
        std::string why;
        ASSERT_TRUE(readWad(wad, &f, &why)) << why;
        ASSERT_EQ(f.instruments.size(), 175u);
        EXPECT_EQ(f.instruments[0].name, "Acoustic Grand Piano");
        EXPECT_EQ(f.instruments[128].name, "Acoustic Bass Drum");
        for (size_t i = 0; i < 175; ++i) {
            SCOPED_TRACE(i);
            const Instrument& ins = f.instruments[i];
            const std::string record = lump.substr(8 + 36 * i, 36);
            auto at = [&](size_t k) { return static_cast<uint8_t>(record[k]); };
            std::string name = lump.substr(8 + 36 * 175 + 32 * i, 32);
            EXPECT_EQ(ins.name, name.substr(0, name.find('\0')));
            EXPECT_FALSE(ins.name.empty());
            bool fixed = at(0) & 1;
            EXPECT_EQ(ins.doubleVoice, (at(0) & 4) != 0);
            EXPECT_EQ(ins.fixedNote, fixed ? at(3) : i >= 128 ? 60 : -1);
            for (int v = 0; v < 2; ++v) {
                size_t o = 4 + 16 * static_cast<size_t>(v);
                EXPECT_EQ(ins.voice[v].modulator, (OperatorRegisters{at(o), static_cast<uint8_t>(at(o + 4) | at(o + 5)),
                                                                     at(o + 1), at(o + 2), at(o + 3)}));
                EXPECT_EQ(ins.voice[v].feedbackConnection, at(o + 6));
                EXPECT_EQ(ins.voice[v].carrier,
                          (OperatorRegisters{at(o + 7), static_cast<uint8_t>(at(o + 11) | at(o + 12)), at(o + 8),
                                             at(o + 9), at(o + 10)}));
                int16_t offset = static_cast<int16_t>(at(o + 14) | at(o + 15) << 8);
                EXPECT_EQ(ins.voice[v].noteOffset, 12 + (fixed ? 0 : offset));
            }
        }
    }
}

}  // namespace
