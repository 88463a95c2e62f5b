// sfxtool list, import and export (tools/sfxtool/instrument_commands.cpp):
// the instruments of Debian's Freedoom WADs listed and imported as the
// GENMIDI lump's bytes say (by the DMX format's description: see
// dmx_test.cpp), the effects exported to IBK, WOPL and OP2 and imported back
// to the same fields, and every file that is not of a format refused in one
// line with nothing changed.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>

#include "files/bank_file.h"
#include "hosts/headless/headless.h"
#include "instruments/effect_instrument.h"
#include "instruments/formats.h"
#include "sound/effect_table.h"
#include "support/bank_test.h"
#include "support/instrument_bytes.h"
#include "support/test_support.h"

namespace {

int lineCount(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

std::string quoted(const std::string& s) { return "'" + s + "'"; }

class InstrumentCommands : public BankTest {
protected:
    // Runs sfxtool; expects the status; gives stdout, stderr into *err.
    std::string tool(const std::string& args, int status = 0, std::string* err = nullptr) {
        std::string out, e;
        EXPECT_EQ(runSfxtool(args, &out, &e), status) << args << "\n" << e;
        if (err) *err = e;
        return out;
    }
};

// Every field of record n from a seed, in the fields' ranges.
void varied(int n, int seed) {
    static const int kHighest[23] = {1,  1,  1,  1,  15,   15, 63, 63, 15, 15, 15, 15,
                                     15, 15, 15, 15, 1023, 7,  1,  7,  8,  3,  3};
    EffectRecord& e = EffectTable[n];
    for (int f = 1; f <= 23; ++f)
        effectField(e, f) = static_cast<int16_t>((seed * 7 + f * 13 + f * f * seed) % (kHighest[f - 1] + 1));
    e.modAttack = static_cast<int16_t>(1 + seed % 15);
}

// ------------------------------------------------------------ Freedoom

std::string freedoomWad() {
    std::vector<std::string> wads = freedoomWads();
    return wads.empty() ? "" : wads[0];
}

std::string lumpName(const std::string& lump, size_t i) {
    std::string name = lump.substr(8 + 36 * 175 + 32 * i, 32);
    return name.substr(0, name.find('\0'));
}

TEST_F(InstrumentCommands, ListsFreedoomsInstrumentsWithTheirNames) {
    std::string wad = freedoomWad();
    if (wad.empty()) GTEST_SKIP() << "Debian's freedoom is not installed (scripts/install-deps installs it)";
    std::string lump = wadLump(wholeFile(wad), "GENMIDI");
    std::string out = tool("list " + wad);
    std::istringstream lines(out);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, wad + ": GENMIDI lump of a WAD file, a DMX OP2 bank, 175 instruments");
    for (size_t i = 0; i < 175; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(std::getline(lines, line));
        char number[8];
        std::snprintf(number, sizeof number, "%5zu  ", i);
        EXPECT_EQ(line.substr(0, 7), number);
        EXPECT_EQ(line.substr(7, lumpName(lump, i).size()), lumpName(lump, i));
        bool doubleVoice = lump[8 + 36 * i] & 4;
        EXPECT_EQ(line.find("the second voice (of a double voice)") != std::string::npos, doubleVoice) << line;
        EXPECT_EQ(line.find("percussion key " + std::to_string(35 + i - 128)) != std::string::npos, i >= 128);
    }
    EXPECT_FALSE(std::getline(lines, line));
    nlohmann::json j = nlohmann::json::parse(tool("list --json " + wad));
    ASSERT_EQ(j["instruments"].size(), 175u);
    EXPECT_EQ(j["instruments"][0]["name"], "Acoustic Grand Piano");
    EXPECT_EQ(j["instruments"][0]["voices"][0]["modulator"]["character"], static_cast<uint8_t>(lump[12]));
}

// The fields an import of a GENMIDI instrument gives, from the lump's bytes
// by the DMX description: voice 1's modulator 0x20 (tremolo, vibrato,
// multiplier), 0x60, 0x80, 0xE0, level; 0xC0; the same of the carrier.
EffectRecord fieldsOf(const std::string& lump, size_t i, EffectRecord slot) {
    auto b = [&](size_t k) { return static_cast<int16_t>(static_cast<uint8_t>(lump[8 + 36 * i + 4 + k])); };
    EffectRecord& e = slot;
    // The modulator's six bytes from 0, the carrier's from 7.
    struct Operator {
        int16_t *tremolo, *vibrato, *multiplier, *attack, *decay, *sustain, *release, *wave, *attenuation;
        size_t at;
    } ops[2] = {{&e.modTremolo, &e.modVibrato, &e.modMultiplier, &e.modAttack, &e.modDecay, &e.modSustain,
                 &e.modRelease, &e.modWaveForm, &e.modAttenuation, 0},
                {&e.carTremolo, &e.carVibrato, &e.carMultiplier, &e.carAttack, &e.carDecay, &e.carSustain,
                 &e.carRelease, &e.carWaveForm, &e.carAttenuation, 7}};
    for (const Operator& op : ops) {
        *op.tremolo = static_cast<int16_t>(b(op.at) >> 7);
        *op.vibrato = (b(op.at) >> 6) & 1;
        *op.multiplier = b(op.at) & 15;
        *op.attack = static_cast<int16_t>(b(op.at + 1) >> 4);
        *op.decay = b(op.at + 1) & 15;
        *op.sustain = static_cast<int16_t>(b(op.at + 2) >> 4);
        *op.release = b(op.at + 2) & 15;
        *op.wave = b(op.at + 3) & 3;
        *op.attenuation = b(op.at + 5) & 63;
    }
    e.feedback = (b(6) >> 1) & 7;
    e.connection = b(6) & 1;
    return slot;
}

TEST_F(InstrumentCommands, ImportsFreedoomsInstrumentsAsTheirBytesSay) {
    std::string wad = freedoomWad();
    if (wad.empty()) GTEST_SKIP() << "Debian's freedoom is not installed (scripts/install-deps installs it)";
    std::string lump = wadLump(wholeFile(wad), "GENMIDI");
    // A piano, the first fixed-pitch percussion instrument, the first double
    // voice.
    size_t fixed = 128, doubled = 0;
    while (fixed < 175 && !(lump[8 + 36 * fixed] & 1)) ++fixed;
    while (doubled < 128 && !(lump[8 + 36 * doubled] & 4)) ++doubled;
    ASSERT_LT(fixed, 175u);
    ASSERT_LT(doubled, 128u);
    std::string b = bank("B.SFX", [] {
        for (int n = 0; n < 26; ++n) varied(n, n + 1);
    });
    EffectRecord before[26];
    std::copy(std::begin(EffectTable), std::end(EffectTable), before);
    std::string err;
    tool("import " + wad + ":0 " + b + " 3", 0, &err);
    tool("import " + quoted(wad + ":" + lumpName(lump, fixed)) + " " + b + " 4");
    tool("import " + wad + ":" + std::to_string(doubled) + " " + b + " 5 --note A4", 0, &err);
    EXPECT_NE(err.find("the second voice (of a double voice)"), std::string::npos) << err;
    ASSERT_TRUE(loadBank("B.SFX"));
    EXPECT_EQ(EffectTable[3], fieldsOf(lump, 0, before[3])) << "the slot's note and channel stay";
    // The fixed note sounds an octave above its number in DMX.
    EffectRecord drum = fieldsOf(lump, fixed, before[4]);
    int sounding = static_cast<uint8_t>(lump[8 + 36 * fixed + 3]) + 12;
    double hz = 440 * std::pow(2.0, (sounding - 69) / 12.0);
    double step = 49716.0 / std::ldexp(1.0, 20 - EffectTable[4].octave);
    EXPECT_NEAR(EffectTable[4].frequencyNumber * step, hz, step / 2);
    EXPECT_GE(EffectTable[4].frequencyNumber, 512) << "in the lowest block that holds it";
    drum.frequencyNumber = EffectTable[4].frequencyNumber;
    drum.octave = EffectTable[4].octave;
    EXPECT_EQ(EffectTable[4], drum);
    // A4 with the instrument's offset, an octave up.
    int offset = static_cast<int16_t>(static_cast<uint8_t>(lump[8 + 36 * doubled + 18]) |
                                      static_cast<uint8_t>(lump[8 + 36 * doubled + 19]) << 8);
    ChipPitch pitch;
    ASSERT_TRUE(chipPitchOfNote(69 + offset + 12, &pitch));
    EffectRecord voiced = fieldsOf(lump, doubled, before[5]);
    voiced.frequencyNumber = static_cast<int16_t>(pitch.frequencyNumber);
    voiced.octave = static_cast<int16_t>(pitch.block);
    EXPECT_EQ(EffectTable[5], voiced);
    for (int n : {0, 1, 2, 6, 7, 25}) EXPECT_EQ(EffectTable[n], before[n]) << n;
}

// ------------------------------------------------------------- export

TEST_F(InstrumentCommands, ExportThenImportGivesBackTheEffects) {
    std::string a = bank("A.SFX", [] {
        for (int n = 0; n < 26; ++n) varied(n, n + 1);
    });
    EffectRecord source[26];
    std::copy(std::begin(EffectTable), std::end(EffectTable), source);
    for (const char* format : {"ibk", "wopl", "op2"}) {
        SCOPED_TRACE(format);
        std::string out = dir.file(std::string("a.") + format), err;
        tool("export " + a + " " + out, 0, &err);
        EXPECT_EQ(lineCount(err), 1) << err;
        EXPECT_NE(err.find("F-numbers, octaves and channels"), std::string::npos) << err;
        std::string listing = tool("list " + out);
        EXPECT_NE(listing.find(", 26 instruments"), std::string::npos) << listing;
        EXPECT_NE(listing.find(std::string(format) == "ibk" ? "effect25" : "A.SFX effect 25"), std::string::npos)
            << listing;
        std::string b = bank(std::string("B") + format + ".SFX", [] {
            for (int n = 0; n < 26; ++n) varied(n, 40 + n);
        });
        EffectRecord target[26];
        std::copy(std::begin(EffectTable), std::end(EffectTable), target);
        for (int n = 0; n < 26; ++n)
            tool("import " + out + ":" + std::to_string(n) + " " + b + " " + std::to_string((n + 3) % 26));
        ASSERT_TRUE(loadBank(std::string("B") + format + ".SFX"));
        for (int n = 0; n < 26; ++n)
            EXPECT_EQ(EffectTable[(n + 3) % 26], importedInto(source[n], target[(n + 3) % 26])) << n;
    }
}

TEST_F(InstrumentCommands, ExportTakesItsFormatFromTheEndingOrTheOption) {
    std::string a = bank("A.SFX");
    tool("export " + a + " " + dir.file("X.WOPL"));
    EXPECT_EQ(dir.read("X.WOPL").substr(0, 10), "WOPL3-BANK");
    tool("export " + a + " " + dir.file("x.bin") + " --format OP2");
    EXPECT_EQ(dir.read("x.bin").substr(0, 8), "#OPL_II#");
    std::string err;
    tool("export " + a + " " + dir.file("x.sbi"), 2, &err);
    EXPECT_NE(err.find("names no format"), std::string::npos) << err;
    tool("export " + a + " " + dir.file("y.ibk") + " --format bnk", 2, &err);
    EXPECT_NE(err.find("--format must be ibk, wopl or op2, not 'bnk'"), std::string::npos) << err;
    EXPECT_FALSE(dir.exists("x.sbi") || dir.exists("y.ibk"));
    tool("export " + dir.file("NONE.SFX") + " " + dir.file("z.ibk"), 1, &err);
    EXPECT_FALSE(dir.exists("z.ibk"));
    // The bank it reads is never what it writes.
    tool("export " + a + " " + a + " --format ibk", 1, &err);
    EXPECT_EQ(lineCount(err), 1) << err;
    ASSERT_TRUE(loadBank("A.SFX"));
}

// ------------------------------------------------------------- import

TEST_F(InstrumentCommands, ImportPicksByIndexOrNameAndTakesANote) {
    std::vector<Instrument> in(3);
    for (int i = 0; i < 3; ++i) {
        in[i].name = "Horn " + std::to_string(i);
        in[i].voice[0].carrier = {0x01, static_cast<uint8_t>(10 + i), 0xF2, 0x53, 0};
        in[i].voice[0].noteOffset = -12;
    }
    in[2].name = "HORN 1";
    dir.write("h.wopl", woplFile(in, true, true));
    std::string b = bank("B.SFX");
    tool("import " + dir.file("h.wopl") + ":2 " + b + " 1");
    tool("import " + quoted(dir.file("h.wopl") + ":horn 0") + " " + b + " 2 --note 72");
    std::string err;
    tool("import " + quoted(dir.file("h.wopl") + ":Horn 1") + " " + b + " 3 --note C#5", 0, &err);
    EXPECT_NE(err.find("has 2 instruments named 'Horn 1': the first, 1, is taken"), std::string::npos) << err;
    ASSERT_TRUE(loadBank("B.SFX"));
    EXPECT_EQ(EffectTable[1].carAttenuation, 12);
    EXPECT_EQ(EffectTable[1].frequencyNumber, 0) << "no note: the slot's own";
    EXPECT_EQ(EffectTable[2].carAttenuation, 10);
    ChipPitch c4, c4sharp;
    ASSERT_TRUE(chipPitchOfNote(60, &c4) && chipPitchOfNote(61, &c4sharp));
    EXPECT_EQ(EffectTable[2].frequencyNumber, c4.frequencyNumber) << "72 with its offset of -12";
    EXPECT_EQ(EffectTable[2].octave, c4.block);
    EXPECT_EQ(EffectTable[3].carAttenuation, 11);
    EXPECT_EQ(EffectTable[3].frequencyNumber, c4sharp.frequencyNumber);
    // A bank that is not there yet is made.
    std::string out = tool("import " + dir.file("h.wopl") + ":0 " + dir.file("NEW.SFX") + " 7");
    EXPECT_NE(out.find("effect 7 of " + dir.file("NEW.SFX") + " (a new bank): instrument 0 'Horn 0'"),
              std::string::npos)
        << out;
}

TEST_F(InstrumentCommands, RefusesInOneLineAndChangesNothing) {
    std::vector<Instrument> two(2);
    two[0].name = "a";
    two[1].name = "b";
    two[0].voice[0].carrier.attackDecay = two[1].voice[0].carrier.attackDecay = 0xF0;
    dir.write("two.ibk", ibkFile(two));
    std::vector<Instrument> high(1);
    high[0].voice[0].carrier.attackDecay = 0xF0;
    high[0].fixedNote = 120;
    dir.write("high.wopl", woplFile(high, true, true));
    dir.write("text.txt", "hello\n");
    std::string none(0x28, '\0');
    none.replace(0, 4, "CTMF");
    none[5] = 1;  // version 1.0, no instruments
    dir.write("none.cmf", none);
    std::string b = bank("B.SFX", [] { varied(4, 9); });
    const std::string original = dir.read("B.SFX");
    struct Case {
        std::string args;
        int status;
        std::string says;
    } cases[] = {
        {"import " + dir.file("text.txt") + " " + b + " 4", 1, "not an instrument file of a format this reads"},
        {"import " + dir.file("two.ibk") + " " + b + " 4", 1, "holds 2 instruments: name one as FILE:INDEX"},
        {"import " + dir.file("two.ibk") + ":128 " + b + " 4", 1,
         "has no instrument 128 (its instruments are 0 to 127)"},
        {"import " + dir.file("two.ibk") + ":5 " + b + " 4", 1,
         "entry 5 of " + dir.file("two.ibk") + " holds no instrument"},
        {"import " + dir.file("two.ibk") + ":c " + b + " 4", 1, "has no instrument named 'c'"},
        {"import " + dir.file("two.ibk") + ":0 " + b + " 4 --note H2", 2, "--note: the note must be"},
        {"import " + dir.file("two.ibk") + ":0 " + b + " 26", 2, "the effect number must be 0 to 25"},
        {"import " + dir.file("none.ibk") + ":0 " + b + " 4", 1,
         "cannot read " + dir.file("none.ibk") + ": no such file"},
        {"import " + dir.file("high.wopl") + ":0 " + b + " 4", 1, "sounds at MIDI note 120, outside the notes"},
        {"import " + dir.file("none.cmf") + ":0 " + b + " 4", 1, "has no instrument 0 (it holds none)"},
        {"import " + dir.file("none.cmf") + " " + b + " 4", 1, dir.file("none.cmf") + " holds no instrument"},
        {"list " + dir.file("text.txt"), 1, "cannot read " + dir.file("text.txt") + ": not an instrument file"},
        {"list " + dir.path(), 1, "is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        std::string err;
        std::string out = tool(c.args, c.status, &err);
        EXPECT_EQ(lineCount(err), 1) << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_EQ(out, "");
        EXPECT_EQ(dir.read("B.SFX"), original);
    }
}

// A file cut short, of every format, is named with the reason; list and
// import agree.
TEST_F(InstrumentCommands, FilesCutShortAreRefused) {
    std::vector<Instrument> one(1);
    one[0].name = "x";
    std::string cmf(0x28, '\0');
    cmf.replace(0, 4, "CTMF");
    cmf[4] = 1;
    cmf[5] = 1;
    cmf[6] = 0x28;
    cmf[0x24] = 1;
    cmf += std::string(16, '\x11');
    std::string bnk = std::string(
                          "\x01\x00"
                          "ADLIB-",
                          8) +
                      std::string(20, '\0');
    bnk[10] = 1;
    bnk[12] = 28;
    bnk[16] = 40;
    bnk += std::string(12 + 30, '\0');
    std::string wad = "PWAD" + std::string(8, '\0');
    std::string op2 = op2File(one);
    wad[4] = 1;
    wad[8] = static_cast<char>((12 + op2.size()) % 256);
    wad[9] = static_cast<char>((12 + op2.size()) / 256);
    wad += op2 + std::string("\x0C\x00\x00\x00", 4) + std::string(1, static_cast<char>(op2.size() % 256)) +
           std::string(1, static_cast<char>(op2.size() / 256)) + std::string(2, '\0') + std::string("GENMIDI\0", 8);
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"a.sbi", sbiFile(one[0]).substr(0, 40)}, {"a.ibk", ibkFile(one).substr(0, 3000)},
        {"a.op2", op2.substr(0, 11000)},          {"a.wopl", woplFile(one, true, true).substr(0, 500)},
        {"a.cmf", cmf.substr(0, 0x30)},           {"a.bnk", bnk.substr(0, 60)},
        {"a.wad", wad.substr(0, wad.size() - 1)},
    };
    std::string b = bank("B.SFX");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write(c.name, c.bytes);
        std::string err;
        tool("list " + dir.file(c.name), 1, &err);
        EXPECT_EQ(lineCount(err), 1) << err;
        EXPECT_NE(err.find("sfxtool list: cannot read " + dir.file(c.name) + ": "), std::string::npos) << err;
        tool("import " + dir.file(c.name) + " " + b + " 2", 1, &err);
        EXPECT_NE(err.find("sfxtool import: cannot import " + dir.file(c.name) + ": "), std::string::npos) << err;
    }
    // And whole, they are read.
    dir.write("whole.wad", wad);
    EXPECT_NE(tool("list " + dir.file("whole.wad")).find("1 instrument"), std::string::npos);
    dir.write("whole.bnk", bnk);
    tool("list " + dir.file("whole.bnk"));
    dir.write("whole.cmf", cmf);
    EXPECT_NE(tool("list " + dir.file("whole.cmf")).find("CMF song, 1 instrument"), std::string::npos);
}

}  // namespace
