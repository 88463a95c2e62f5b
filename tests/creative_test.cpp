// The formats built on the SBI record (instruments/creative.cpp): SBI, IBK,
// Apogee TMB and the instruments of CMF songs, read from files written here
// from the formats' public descriptions, and the CMF reader checked against
// AdPlug's CMF player, which plays the same file.
//
// SBI, IBK and CMF: "Creative Labs File Formats (SBI/CMF/IBK)" by Mark
// Feldman in the PC-GPE: SBI is "SBI" 0x1A, a 32-byte name and the 11
// register bytes (modulator and carrier by turns: 0x20, 0x40, 0x60, 0x80,
// 0xE0, then 0xC0) padded to 52 bytes; IBK is "IBK" 0x1A, 128 records of 16
// bytes and 128 names of 9; the CMF header has the version at 4, the offset
// of the instruments at 6 and their number at 0x24, and each instrument is
// a 16-byte record of the same 11 bytes. The percussion voice, transposition
// and percussion pitch after the 11 bytes of an IBK record: the SBTIMBRE
// structure quoted in the OPL3 Bank Editor (format_sb_ibk.cpp). The number
// of instruments of a CMF 1.0 header is one byte: AdPlug's cmf.cpp.
// TMB: "TMB Format" in the OPL3 Bank Editor's format documents: no header, 256
// records of 13 bytes (the 11 registers, a signed transposition that is the
// key of a percussion record, a velocity offset), 128 melodic ones first.
#include <gtest/gtest.h>

#include <adplug/cmf.h>
#include <adplug/fprovide.h>
#include <adplug/opl.h>

#include <map>

#include "instruments/formats.h"
#include "support/instrument_bytes.h"
#include "support/test_support.h"

namespace {

// The 11 register bytes used below and what they mean.
const std::string kRegisters("\x31\x21\x95\x3F\xF2\xE4\x53\x65\x01\x02\x0C", 11);
const InstrumentVoice kVoice{{0x31, 0x95, 0xF2, 0x53, 0x01}, {0x21, 0x3F, 0xE4, 0x65, 0x02}, 0x0C, 0};

// ------------------------------------------------------------------ SBI

TEST(Sbi, ReadsTheRecordAndItsPercussionBytes) {
    std::string sbi = "SBI\x1A" + std::string("Bell") + std::string(28, '\0') + kRegisters + std::string(5, '\0');
    InstrumentFile f;
    std::string why;
    ASSERT_TRUE(readSbi(sbi, &f, &why)) << why;
    ASSERT_EQ(f.instruments.size(), 1u);
    EXPECT_EQ(f.instruments[0].name, "Bell");
    EXPECT_EQ(f.instruments[0].voice[0], kVoice);
    EXPECT_FALSE(f.instruments[0].percussion);
    // A snare (voice 7) at percussion pitch 50, transposed by -2.
    sbi[47] = 7;
    sbi[48] = static_cast<char>(-2);
    sbi[49] = 50;
    ASSERT_TRUE(readSbi(sbi, &f, &why)) << why;
    EXPECT_TRUE(f.instruments[0].percussion);
    EXPECT_EQ(f.instruments[0].rhythmDrum, RhythmDrum::snare);
    EXPECT_EQ(f.instruments[0].fixedNote, 50);
    EXPECT_EQ(f.instruments[0].voice[0].noteOffset, -2);
    // The writer puts them back.
    EXPECT_EQ(sbiFile(f.instruments[0]), sbi);
    // JuceOPLVSTi's variant pads the record with blanks, read as no voice.
    std::string variant = sbi;
    variant[3] = '\x1D';
    variant.replace(47, 5, "     ");
    ASSERT_TRUE(readSbi(variant, &f, &why)) << why;
    EXPECT_FALSE(f.instruments[0].percussion);
    ASSERT_EQ(f.notes.size(), 1u);
    EXPECT_NE(f.notes[0].find("0x1D"), std::string::npos);
}

TEST(Sbi, NamesAreTextForATerminal) {
    std::string sbi = "SBI\x1A" + std::string("A\x1B[2Jb\xE9  ", 9) + std::string(23, '\0') + kRegisters;
    InstrumentFile f;
    std::string why;
    ASSERT_TRUE(readSbi(sbi, &f, &why)) << why;
    EXPECT_EQ(f.instruments[0].name, "A?[2Jb?");
}

// ------------------------------------------------------------------ IBK

std::string ibkOf(const std::map<int, std::pair<std::string, std::string>>& records) {
    std::string s = "IBK\x1A" + std::string(128 * 16 + 128 * 9, '\0');
    for (const auto& [i, r] : records) {
        s.replace(4 + 16 * static_cast<size_t>(i), r.first.size(), r.first);
        s.replace(4 + 128 * 16 + 9 * static_cast<size_t>(i), r.second.size(), r.second);
    }
    return s;
}

TEST(Ibk, ReadsItsRecordsAndNames) {
    std::string bytes = ibkOf({{0, {kRegisters, "PIANO1"}},
                               {5, {kRegisters + std::string("\x06\x00\x24", 3), "BDRUM"}},
                               {127, {kRegisters + std::string("\x00\xF4", 2), "12345678"}}});
    ASSERT_EQ(bytes.size(), 3204u);
    InstrumentFile f;
    std::string why;
    ASSERT_TRUE(readIbk(bytes, &f, &why)) << why;
    ASSERT_EQ(f.instruments.size(), 128u);
    EXPECT_EQ(f.instruments[0].name, "PIANO1");
    EXPECT_EQ(f.instruments[0].voice[0], kVoice);
    EXPECT_EQ(f.instruments[5].rhythmDrum, RhythmDrum::bassDrum);
    EXPECT_EQ(f.instruments[5].fixedNote, 36);
    EXPECT_EQ(f.instruments[127].name, "12345678");
    EXPECT_EQ(f.instruments[127].voice[0].noteOffset, -12);
    EXPECT_TRUE(isEmptySlot(f.instruments[1]));
    // The writer gives the same bytes back.
    EXPECT_EQ(ibkFile(f.instruments), bytes);
}

TEST(Ibk, WriterCutsNamesAndSaysSo) {
    std::vector<Instrument> in(130);
    in[0].name = "a long name";
    in[1].doubleVoice = true;
    std::vector<std::string> lost;
    std::string bytes = ibkFile(in, &lost);
    EXPECT_EQ(bytes.substr(4 + 128 * 16, 9), std::string("a long n\0", 9));
    ASSERT_EQ(lost.size(), 3u);
    EXPECT_NE(lost[0].find("longer than 8"), std::string::npos);
    EXPECT_NE(lost[1].find("after the 128th"), std::string::npos);
    EXPECT_NE(lost[2].find("second voices"), std::string::npos);
}

TEST(Ibk, RefusesWhatIsNoBank) {
    InstrumentFile f;
    std::string why;
    EXPECT_FALSE(readIbk("IBK", &f, &why));
    EXPECT_NE(why.find("not an IBK bank"), std::string::npos);
    EXPECT_FALSE(readIbk(ibkOf({}).substr(0, 3203), &f, &why));
    EXPECT_NE(why.find("too short for an IBK bank of 128 instruments (3203 bytes"), std::string::npos) << why;
}

// ------------------------------------------------------------------ TMB

TEST(Tmb, ReadsMelodicAndPercussionRecordsWithoutAHeader) {
    std::string bytes(256 * 13, '\0');
    bytes.replace(0, 13, kRegisters + std::string("\xF4\x05", 2));
    bytes.replace(13 * 170, 13, kRegisters + std::string("\x2A\x00", 2));
    InstrumentFile f;
    std::string why;
    ASSERT_TRUE(readTmb(bytes, &f, &why)) << why;
    ASSERT_EQ(f.instruments.size(), 256u);
    EXPECT_EQ(f.instruments[0].voice[0].noteOffset, -12);
    EXPECT_EQ(f.instruments[0].voice[0].modulator, kVoice.modulator);
    EXPECT_FALSE(f.instruments[0].percussion);
    const Instrument& drum = f.instruments[170];
    EXPECT_TRUE(drum.percussion);
    EXPECT_EQ(drum.percussionKey, 42);
    EXPECT_EQ(drum.fixedNote, 42) << "a percussion record's transposition is its key";
    EXPECT_EQ(drum.voice[0].noteOffset, 0);
    // The same size with bits no OPL has is some other file.
    bytes[13 * 7 + 8] = 0x10;
    EXPECT_FALSE(readTmb(bytes, &f, &why));
    EXPECT_NE(why.find("instrument 7"), std::string::npos) << why;
    EXPECT_FALSE(readTmb(bytes.substr(1), &f, &why));
    EXPECT_NE(why.find("3327 bytes, not 3328"), std::string::npos) << why;
}

// ------------------------------------------------------------------ CMF

// A CMF song of the version with the instruments (count 16-bit from 1.1,
// a byte in 1.0) and the music: program 0 on channel 0, one note.
std::string cmfOf(int version, const std::vector<std::string>& instruments) {
    std::string s(0x28, '\0');
    s.replace(0, 4, "CTMF");
    putLe16(&s, 4, version);
    putLe16(&s, 6, 0x28);
    putLe16(&s, 8, static_cast<int>(0x28 + 16 * instruments.size()));
    putLe16(&s, 0x0A, 48);
    putLe16(&s, 0x0C, 96);
    s[0x14] = 1;  // channel 0 in use
    putLe16(&s, 0x24, static_cast<int>(instruments.size()));
    if (version == 0x0100) s[0x25] = 0x7F;  // the byte after a 1.0 count is none of it
    for (const std::string& r : instruments) s += r + std::string(16 - r.size(), '\0');
    s += std::string("\x00\xC0\x00\x00\x90\x3C\x7F\x60\x80\x3C\x00\x00\xFF\x2F\x00", 15);
    return s;
}

TEST(Cmf, ReadsTheInstrumentBlockOfBothVersions) {
    std::string other("\x01\x02\x03\x04\x05\x06\x07\x08\x01\x02\x0E", 11);
    for (int version : {0x0100, 0x0101}) {
        SCOPED_TRACE(version);
        InstrumentFile f;
        std::string why;
        ASSERT_TRUE(readCmf(cmfOf(version, {kRegisters, other}), &f, &why)) << why;
        ASSERT_EQ(f.instruments.size(), 2u);
        EXPECT_EQ(f.instruments[0].voice[0], kVoice);
        EXPECT_EQ(f.instruments[1].voice[0].feedbackConnection, 0x0E);
    }
    std::string s = cmfOf(0x0101, {kRegisters});
    struct Case {
        std::string bytes, says;
    } cases[] = {
        {"CTMF", "too short for a CMF header"},
        {"MThd", "not a CMF song"},
        {[&] {
             std::string t = s;
             putLe16(&t, 4, 0x0200);
             return t;
         }(),
         "version 2.0"},
        {[&] {
             std::string t = s;
             putLe16(&t, 0x24, 500);
             return t;
         }(),
         "its 500 instruments at offset 40 run past its end"},
    };
    for (const Case& c : cases) {
        InstrumentFile f;
        std::string why;
        EXPECT_FALSE(readCmf(c.bytes, &f, &why));
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
    }
}

// A chip that keeps the last value written to each register.
class RegisterRecorder : public Copl {
public:
    void write(int reg, int val) override { regs[reg & 0xFF] = static_cast<uint8_t>(val); }
    void init() override {}
    uint8_t regs[256] = {};
};

// AdPlug's CMF player loads the same file and, for its one note, sends the
// instrument to channel 0: the registers are the ones the reader reads.
TEST(Cmf, AdplugPlaysTheInstrumentTheReaderReads) {
    ScratchDir dir;
    std::string bytes = cmfOf(0x0101, {kRegisters});
    dir.write("song.cmf", bytes);
    RegisterRecorder chip;
    CProvider_Filesystem files;
    CPlayer* player = CcmfPlayer::factory(&chip);
    ASSERT_TRUE(player->load(dir.file("song.cmf"), files));
    player->rewind(0);
    for (int i = 0; i < 4 && chip.regs[0xB0] == 0; ++i) player->update();
    delete player;
    ASSERT_NE(chip.regs[0xB0] & 0x20, 0) << "the note was keyed on";
    InstrumentFile f;
    std::string why;
    ASSERT_TRUE(readCmf(bytes, &f, &why)) << why;
    const InstrumentVoice& v = f.instruments[0].voice[0];
    EXPECT_EQ(chip.regs[0x20], v.modulator.character);
    EXPECT_EQ(chip.regs[0x23], v.carrier.character);
    EXPECT_EQ(chip.regs[0x60], v.modulator.attackDecay);
    EXPECT_EQ(chip.regs[0x63], v.carrier.attackDecay);
    EXPECT_EQ(chip.regs[0x80], v.modulator.sustainRelease);
    EXPECT_EQ(chip.regs[0x83], v.carrier.sustainRelease);
    EXPECT_EQ(chip.regs[0xE0], v.modulator.wave);
    EXPECT_EQ(chip.regs[0xE3], v.carrier.wave);
    EXPECT_EQ(chip.regs[0xC0] & 0x0F, v.feedbackConnection);
    EXPECT_EQ(chip.regs[0x40], v.modulator.level);
    // The carrier's level is the note's velocity's; its key-scale bits stay.
    EXPECT_EQ(chip.regs[0x43] & 0xC0, v.carrier.level & 0xC0);
}

}  // namespace
