// WOPL, the bank of the OPL3 Bank Editor and libADLMIDI (instruments/
// wopl.cpp), read from files written here from its public description and
// written for those programs.
//
// The OPL3 Bank Editor's document of the WOPL and OPLI formats (among its
// format documents): "WOPL3-BANK" 0, the version (little-endian), the numbers of
// melodic and percussion sets (big-endian), the chip flags and the volume
// model; from version 2 a 34-byte entry per set; then each set's 128
// instruments of 62 bytes (66 from version 3): a 32-byte name, two
// big-endian note offsets, velocity offset, detune, percussion key, flags
// (0x01 four operators, 0x02 pseudo four operators, 0x04 blank, 0x38 the
// rhythm drum), 0xC0 of both voices, then operators 1 to 4 of five bytes
// each (0x20, 0x40, 0x60, 0x80, 0xE0). The operators' roles (carrier 1,
// modulator 1, carrier 2, modulator 2), the chip flags (0x01 deep tremolo,
// 0x02 deep vibrato) and a percussion key playing any instrument at that
// key: libADLMIDI's wopl_file.h and adlmidi_midiplay.cpp.
#include <gtest/gtest.h>

#include "instruments/formats.h"
#include "support/instrument_bytes.h"

namespace {

size_t instrumentSize(int version) { return version >= 3 ? 66 : 62; }

// A bank of the version with the sets, every instrument 0 but the ones set
// by `at` (set, index) -> its 62 bytes.
struct WoplBuilder {
    int version, melodic, percussion;
    std::string bytes;
    WoplBuilder(int v, int m, int p) : version(v), melodic(m), percussion(p) {
        bytes = std::string("WOPL3-BANK\0", 11) + std::string(8, '\0');
        bytes[11] = static_cast<char>(v);
        putBe16(&bytes, 13, m);
        putBe16(&bytes, 15, p);
        if (v >= 2) bytes += std::string(34 * static_cast<size_t>(m + p), '\0');
        bytes += std::string(instrumentSize(v) * 128 * static_cast<size_t>(m + p), '\0');
    }
    size_t at(int set, int k) const {
        return 19 + (version >= 2 ? 34 * static_cast<size_t>(melodic + percussion) : 0) +
               instrumentSize(version) * (128 * static_cast<size_t>(set) + static_cast<size_t>(k));
    }
    void put(int set, int k, const std::string& b) { bytes.replace(at(set, k), b.size(), b); }
};

// An instrument of the description: the name "Horn", note offsets -12 and
// +3, percussion key 0 or `key`, the flags, 0xC0s 0x0C and 0x01, and four
// operators whose first byte tells them apart.
std::string entry(int flags, int key = 0) {
    std::string e = "Horn" + std::string(28, '\0');
    e += std::string("\xFF\xF4\x00\x03\x00\x00", 6);
    e += static_cast<char>(key);
    e += static_cast<char>(flags);
    e += std::string("\x0C\x01", 2);
    e += std::string("\xC1\x3F\xF2\x53\x02", 5);  // carrier 1
    e += std::string("\x31\x95\xE4\x65\x01", 5);  // modulator 1
    e += std::string("\xC2\x00\x11\x22\x03", 5);  // carrier 2
    e += std::string("\x32\x00\x33\x44\x00", 5);  // modulator 2
    return e;
}

TEST(Wopl, ReadsEveryVersion) {
    for (int version : {1, 2, 3}) {
        SCOPED_TRACE(version);
        WoplBuilder b(version, 2, 1);
        b.bytes[17] = 0x01;  // deep tremolo, shallow vibrato
        b.put(0, 0, entry(0));
        b.put(1, 5, entry(0x01));
        b.put(2, 38, entry(0x02 | 0x10, 40));
        b.put(0, 9, entry(0x04));
        InstrumentFile f;
        std::string why;
        ASSERT_TRUE(readWopl(b.bytes, &f, &why)) << why;
        ASSERT_EQ(f.instruments.size(), 384u);
        EXPECT_TRUE(f.saysDepth && f.deepTremolo && !f.deepVibrato);
        const Instrument& horn = f.instruments[0];
        EXPECT_EQ(horn.name, "Horn");
        EXPECT_EQ(horn.voice[0].modulator, (OperatorRegisters{0x31, 0x95, 0xE4, 0x65, 0x01}));
        EXPECT_EQ(horn.voice[0].carrier, (OperatorRegisters{0xC1, 0x3F, 0xF2, 0x53, 0x02}));
        EXPECT_EQ(horn.voice[0].feedbackConnection, 0x0C);
        EXPECT_EQ(horn.voice[0].noteOffset, -12);
        EXPECT_EQ(horn.voice[1].noteOffset, 3);
        EXPECT_FALSE(horn.fourOperators || horn.doubleVoice || horn.percussion);
        const Instrument& four = f.instruments[128 + 5];
        EXPECT_TRUE(four.fourOperators);
        EXPECT_EQ(four.voice[1].modulator, (OperatorRegisters{0x32, 0x00, 0x33, 0x44, 0x00}));
        EXPECT_EQ(four.voice[1].carrier, (OperatorRegisters{0xC2, 0x00, 0x11, 0x22, 0x03}));
        EXPECT_EQ(four.voice[1].feedbackConnection, 0x01);
        const Instrument& snare = f.instruments[256 + 38];
        EXPECT_TRUE(snare.percussion && snare.doubleVoice);
        EXPECT_EQ(snare.percussionKey, 38);
        EXPECT_EQ(snare.fixedNote, 40);
        EXPECT_EQ(snare.rhythmDrum, RhythmDrum::snare);
        EXPECT_TRUE(f.instruments[9].blank);
        EXPECT_EQ(f.instruments[256 + 70].fixedNote, 70) << "a percussion entry without a key plays at its own";
    }
}

TEST(Wopl, RefusesWhatItCannotRead) {
    WoplBuilder b(3, 1, 1);
    std::string newer = b.bytes, counts = b.bytes;
    newer[11] = 4;
    putBe16(&counts, 13, 300);
    struct Case {
        std::string bytes, says;
    } cases[] = {
        {std::string("WOPL3-INST\0", 11), "not a WOPL bank"},
        {std::string("WOPL3-BANK\0\x03", 12), "too short for a WOPL header"},
        {newer, "version 4, newer than 3"},
        {counts, "too short for its 300 melodic and 1 percussion sets"},
        {b.bytes.substr(0, b.bytes.size() - 1), "too short for its 1 melodic and 1 percussion sets"},
    };
    for (const Case& c : cases) {
        InstrumentFile f;
        std::string why;
        EXPECT_FALSE(readWopl(c.bytes, &f, &why));
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
    }
}

TEST(Wopl, WritesVersion3ForTheBankEditorAndReadsItBack) {
    std::vector<Instrument> in(2);
    in[0].name = "one";
    in[0].voice[0] = {{0x21, 0x8F, 0xF1, 0x52, 0x01}, {0x01, 0x00, 0xC3, 0x34, 0x00}, 0x0B, -5};
    in[1].name = "two";
    in[1].fixedNote = 50;
    in[1].voice[0] = {{0x11, 0x00, 0x11, 0x11, 0x00}, {0x12, 0x00, 0x12, 0x12, 0x00}, 0x01, 0};
    std::vector<std::string> lost;
    std::string bytes = woplFile(in, true, true, &lost);
    EXPECT_TRUE(lost.empty());
    WoplBuilder layout(3, 1, 1);
    ASSERT_EQ(bytes.size(), layout.bytes.size());
    EXPECT_EQ(bytes.substr(0, 19), std::string("WOPL3-BANK\0\x03\x00\x00\x01\x00\x01\x03\x00", 19));
    size_t one = layout.at(0, 0);
    EXPECT_EQ(bytes.substr(one, 4), std::string("one\0", 4));
    EXPECT_EQ(bytes.substr(one + 32, 10), std::string("\xFF\xFB\x00\x00\x00\x00\x00\x00\x0B\x00", 10));
    EXPECT_EQ(bytes.substr(one + 42, 10), std::string("\x01\x00\xC3\x34\x00\x21\x8F\xF1\x52\x01", 10));
    EXPECT_EQ(bytes[layout.at(0, 1) + 38], 50);
    EXPECT_EQ(bytes[layout.at(0, 2) + 39], 0x04) << "the entries after them are blank";
    EXPECT_EQ(bytes[layout.at(1, 0) + 39], 0x04);
    InstrumentFile f;
    std::string why;
    ASSERT_TRUE(readWopl(bytes, &f, &why)) << why;
    EXPECT_TRUE(f.deepTremolo && f.deepVibrato);
    EXPECT_EQ(f.instruments[0], in[0]);
    EXPECT_EQ(f.instruments[1], in[1]);
    EXPECT_TRUE(f.instruments[2].blank);
}

}  // namespace
