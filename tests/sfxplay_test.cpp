// The player a DOS game links (player/sfxplay.c), built for the host with
// its port operations recorded: it reads every bank as the editor's loader
// does and plays the port operations the editor makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>

#include "bank/play_writes.h"
#include "dos/dos_drive.h"
#include "files/bank_file.h"
#include "hosts/headless/headless.h"
#include "sfxplay.h"
#include "sound/chip.h"
#include "sound/register_string.h"
#include "support/editor_scripts.h"
#include "support/test_support.h"
#include "opl/voice.h"

namespace {
std::vector<PortOperation> recorded;
}  // namespace

extern "C" void sfxHostOut(unsigned int port, unsigned int value) {
    recorded.push_back({true, static_cast<uint16_t>(port), static_cast<uint8_t>(value)});
}
extern "C" unsigned int sfxHostIn(unsigned int port) {
    recorded.push_back({false, static_cast<uint16_t>(port), 0});
    return 0;
}

namespace {

const std::string kGolden = std::string(SFXED_SOURCE_DIR) + "/tests/golden";
const std::string kCorpus = std::string(SFXED_SOURCE_DIR) + "/tests/fuzz/corpus/bank_file_fuzz";

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return names;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

int readBank(SfxBank* bank, const std::string& bytes) {
    return sfxReadBank(bank, reinterpret_cast<const unsigned char*>(bytes.data()),
                       static_cast<unsigned int>(bytes.size()));
}

// The (register, value) pairs of a list of port operations.
std::vector<OplWrite> pairsOf(const std::vector<PortOperation>& ops) {
    std::vector<OplWrite> pairs;
    for (size_t i = 0; i < ops.size(); ++i)
        if (ops[i].write && ops[i].port == 0x388) {
            for (size_t j = i + 1; j < ops.size(); ++j)
                if (ops[j].write) {
                    pairs.push_back({ops[i].value, ops[j].value});
                    break;
                }
        }
    return pairs;
}

// The port operations of one register write as the editor makes them.
std::vector<PortOperation> portsOf(const std::vector<OplWrite>& writes) {
    std::vector<PortOperation> ops;
    for (const OplWrite& w : writes) {
        ops.push_back({true, 0x388, w.reg});
        for (int i = 0; i < kReadsAfterAddress; ++i) ops.push_back({false, 0x388, 0});
        ops.push_back({true, 0x389, w.value});
        for (int i = 0; i < kReadsAfterData; ++i) ops.push_back({false, 0x388, 0});
    }
    return ops;
}

bool sameEffect(const SfxEffect& a, const SfxEffect& b) {
    return std::memcmp(a.value, b.value, sizeof a.value) == 0 && a.channel == b.channel && a.lengthMs == b.lengthMs;
}

std::vector<PortOperation> played(const SfxBank& bank, int n, int channel = SFX_OWN_CHANNEL) {
    recorded.clear();
    sfxPlay(&bank, n, channel);
    return recorded;
}

class Player : public ::testing::Test {
protected:
    void SetUp() override {
        useBackend(&machine);
        useDriveAt(dir.path());
        // The player's own state, as a game starts it.
        sfxInit();
        recorded.clear();
    }
    // What the editor's loader makes of the bytes: whether it loads them,
    // and then the writes of a play of each effect; and the same from the
    // player, read whole and a byte at a time.
    void expectReadAsTheEditorDoes(const std::string& bytes) {
        dir.write("F.SFX", bytes);
        initEffectTable();
        std::string reason;
        BankLoad load;
        bool loaded = loadBank("F.SFX", &reason, &load);
        SfxBank whole, pieces;
        int result = readBank(&whole, bytes);
        SfxReader reader;
        sfxReadBegin(&reader);
        for (size_t i = 0; i < bytes.size(); ++i)
            if (!sfxReadMore(&reader, reinterpret_cast<const unsigned char*>(&bytes[i]), 1)) break;
        EXPECT_EQ(sfxReadEnd(&reader, &pieces), result);
        ASSERT_EQ(result >= 0, loaded) << reason;
        if (!loaded) return;
        EXPECT_EQ(result == SFX_NOT_REGISTER_TEXT, !load.looksLikeBank);
        for (int n = 0; n < kEffectCount; ++n) {
            SCOPED_TRACE("effect " + std::to_string(n));
            std::vector<PortOperation> expected = portsOf(recordWrites(EffectTable[n]));
            EXPECT_EQ(played(whole, n), expected);
            EXPECT_EQ(played(pieces, n), expected);
            EXPECT_EQ(whole.effect[n].lengthMs, recordLengthMs(EffectTable[n]));
        }
    }
    HeadlessBackend machine;
    ScratchDir dir;
};

}  // namespace

// The editor itself plays each effect of the golden banks (a right click,
// then the Fx number one up): after its start-up, its port log is the
// player's plays of effects 0 to 25, and every play is what sfxtool regs
// prints.
TEST_F(Player, PlaysTheEditorsPortOperationsForEveryEffectOfTheGoldenBanks) {
    for (const char* name : {"VARIED", "ODD"}) {
        SCOPED_TRACE(name);
        std::string bytes = readFile(kGolden + "/banks/" + name + ".SFX");
        ScratchDir run;
        run.write(std::string(name) + ".SFX", bytes);
        std::string script;
        for (int n = 0; n < kEffectCount; ++n) script += "click 300 300 right\nclick 260 100\n";
        EditorRun startUp = runEditorScript(run.path(), name, "");
        EditorRun plays = runEditorScript(run.path(), name, script);
        ASSERT_GE(plays.ports.size(), startUp.ports.size());
        std::vector<PortOperation> editor(plays.ports.begin() + static_cast<long>(startUp.ports.size()),
                                          plays.ports.end());
        SfxBank bank;
        ASSERT_GE(readBank(&bank, bytes), 0);
        std::vector<PortOperation> player;
        std::string out;
        ASSERT_EQ(runSfxtool("regs " + run.file(std::string(name) + ".SFX"), &out), 0);
        std::istringstream regs(out);
        std::string line;
        std::getline(regs, line);
        for (int n = 0; n < kEffectCount; ++n) {
            std::vector<PortOperation> ops = played(bank, n);
            player.insert(player.end(), ops.begin(), ops.end());
            std::vector<OplWrite> printed;
            while (std::getline(regs, line) && line.rfind("effect", 0) != 0) {
                unsigned reg, value;
                ASSERT_EQ(std::sscanf(line.c_str(), "%x %x", &reg, &value), 2) << line;
                printed.push_back({static_cast<uint8_t>(reg), static_cast<uint8_t>(value)});
            }
            EXPECT_EQ(pairsOf(ops), printed) << "effect " << n;
            EXPECT_EQ(ops, portsOf(printed)) << "effect " << n;
        }
        EXPECT_EQ(player.size(), editor.size());
        EXPECT_TRUE(player == editor);
    }
    // The broken bank is no bank to either.
    expectReadAsTheEditorDoes(readFile(kGolden + "/banks/BROKEN.SFX"));
}

TEST_F(Player, ReadsEveryBankOfTheFuzzCorpusAsTheEditorDoes) {
    std::vector<std::string> files = filesIn(kCorpus);
    ASSERT_FALSE(files.empty());
    for (const std::string& f : files) {
        SCOPED_TRACE(f);
        expectReadAsTheEditorDoes(readFile(kCorpus + "/" + f));
    }
}

// Lines a person typed or a program mangled, each put into a bank of 26
// lines in several ways.
TEST_F(Player, ReadsOddAndHandEditedLinesAsTheEditorDoes) {
    const std::string kDefault = kDefaultLine0;
    const char* const lines[] = {
        "&H00&H80&HC0",                                                      // short: the rest reads as 0
        "&H0&H80&HC0&H0&H0&HB7&H49&H78&H64&H0&HC0&H1&H0&H0&H37&H0",          // short tokens: shifted windows
        "   0 128 192   0   0 183  73 120 100   0 192   1   0   0  55   3",  // decimal windows
        "&h00&h80&hc0&h00&h00&hb7&h49&h78&h64&h00&hc0&h01&h00&h00&h37&h8",   // lower case
        "&H00&H80&HC0-1  &H00&HB7&H49&H78&H64&H00&HC0&H01&H00&H00&H37&H4",   // a negative attenuation
        "&H00&HFF&HFF&HFF&HFF&HFF&HFF&HFF&HFF&HFF&HFF&HFF&HFF&HFF&HFF&HFF",  // every bit set, channel 255
        "&H00&H80&HC0&H00&H00&HB7&H49&H78&H64&H999&HC0&H01&H00&H00&H37&H0",  // a long token
        "&H00&H80&HC0&H00&H00&HB7&H49&H78&H64 999&HC0&H01&H00&H00&H3F&H0",   // 999: bits 9-8 of its own
        "&H00&H80&HC0&H00&H00&HB7&H49&H78&H64&H00&HC0&H01&H00&H00&H37 8.5",  // 8.5 rounds to 8
        "&H00&H80&HC0&H00&H00&HB7&H49&H78&H64&H00&HC0&H01&H00&H00&H37 9.5",  // 9.5 rounds to 10
        "&H00&H80&HC0 2.5 3.5&HB7&H49&H78&H64-2.5&HC0&H01 -.5+1.5&H37&H0",   // halves to even
        "&H00&H80&HC0&H00&H00&HB7&H49&H78&H64&H00&HC0&H01&H00&H00&H37&H-1",  // no digits after &H
        "&H00&H80&HC0&H00&H00&HB7&H49&H78&H64&H00&HC0&H01&H00&H00&H37&H0 and a long tail after it....",
        "\t&H0\t&H8 &HC0&H00&H00&HB7&H49&H78&H64&H00&HC0&H01&H00&H00&H37&H0",  // tabs and blanks
        "&H00&H80&HC0&H00&H00&HB7&H49&H78&H64&H00&HC0&H01&H00&H00&H37&H0010",  // channel 16 in a window
        "&H00&H80&HC0&H00&H00&HB7&H49&H78&H64&H00&HC0&H01&H00&H00&H37-0",      // -0
        "&H00&H80&HC0&H00&H00&HB7&H49&H78&H64&H00&HC0&H01&H00&H00&H37&H",      // &H alone
        "&H00&H80&HC0&H00&H00&HB7&H49&H78&H64&H00&HC0&H01&H00&H00&H37&H7",     // channel 7
        "&H00&H80&HC0&H00&H00&HB7&H49&H78&H64&H00&HC0&H01&H00&H00&H37-9999",   // a number beyond the window
        "garbage",
        "",
    };
    for (const char* odd : lines) {
        SCOPED_TRACE(odd);
        std::vector<std::string> bank(26, kDefault);
        bank[3] = odd;
        bank[25] = odd;
        std::string text;
        for (const std::string& l : bank) text += l + "\r\n";
        expectReadAsTheEditorDoes(text);
    }
}

// Line ends, marks, lengths and counts of lines as the editor's reader takes
// them.
TEST_F(Player, TakesTheEditorsLineEndsMarksAndLengths) {
    const std::string kDefault = kDefaultLine0;
    auto bankWith = [&](const std::string& end, int count = 26) {
        std::string text;
        for (int n = 0; n < count; ++n) text += (n % 3 == 1 ? std::string(kZeroLine) : kDefault) + end;
        return text;
    };
    std::vector<std::string> cases = {
        bankWith("\r\n"),
        bankWith("\n"),
        bankWith("\r"),
        bankWith("\r\r\n"),
        bankWith("\r\r"),
        bankWith("\r\r\r\n"),
        bankWith("\n\r"),
        bankWith("\r\n", 25),
        bankWith("\r\n", 27),
        bankWith("\r\n", 26).substr(0, bankWith("\r\n", 26).size() - 2),  // no end to the last line
        bankWith("\r\n", 25) + "\r",
        bankWith("\r", 25) + "\r",
        bankWith("\r\n", 24) + "\r\r",
        "\xEF\xBB\xBF" + bankWith("\r\n"),              // a UTF-8 mark
        "\xEF\xBB\xBF\xEF\xBB\xBF" + bankWith("\r\n"),  // two
        "\xFF\xFE&\0H\0" + bankWith("\r\n"),            // UTF-16 with its mark
        std::string("&\0H\0"
                    "0\0",
                    6) +
            bankWith("\r\n"),
        std::string("\0&\0H", 4) + bankWith("\r\n"),
        std::string(26, '\n'),
        std::string(25, '\n'),
        std::string(),
        std::string(65536, 'x') + "\n" + bankWith("\n", 25),  // the longest line there may be
        std::string(65537, 'x') + "\n" + bankWith("\n", 25),  // one byte more
        bankWith("\n", 25) + std::string(65537, 'x'),         // at the end, without a line end
        bankWith("\n") + std::string(70000, 'x'),             // after the 26th line: never read
        std::string(70, '&') + "\n" + bankWith("\n", 25),
        std::string("&H00&H80\0&HC0", 13) + bankWith("\n", 25),  // a NUL byte
        std::string(kDefault).insert(10, "\r\n") + bankWith("\r\n", 25),
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        expectReadAsTheEditorDoes(cases[i]);
    }
}

TEST_F(Player, ABankThatCannotBeReadLeavesTheBankAsItWas) {
    SfxBank bank;
    ASSERT_EQ(readBank(&bank, bankText(defaultBank())), SFX_OK);
    SfxBank before = bank;
    EXPECT_EQ(readBank(&bank, std::string(25, '\n')), SFX_SHORT_FILE);
    EXPECT_EQ(readBank(&bank, std::string("\xFF\xFE") + bankText(zeroBank())), SFX_UTF16_TEXT);
    EXPECT_EQ(readBank(&bank, std::string(70000, 'x')), SFX_LINE_TOO_LONG);
    EXPECT_EQ(std::memcmp(&bank, &before, sizeof bank), 0);
    EXPECT_EQ(readBank(&bank, std::string(26, '\n')), SFX_NOT_REGISTER_TEXT);
    EXPECT_EQ(bank.effect[0].channel, 0);
}

TEST_F(Player, LoadsABankFromAFile) {
    dir.write("GAME.SFX", bankText(defaultBank()));
    SfxBank bank;
    ASSERT_EQ(sfxLoadBankFile(&bank, dir.file("GAME.SFX").c_str()), SFX_OK);
    EXPECT_EQ(bank.effect[0].value[12], 0x37);
    EXPECT_EQ(sfxLoadBankFile(&bank, dir.file("NOSUCH.SFX").c_str()), SFX_CANNOT_OPEN);
    dir.write("SHORT.SFX", "&H00\r\n");
    EXPECT_EQ(sfxLoadBankFile(&bank, dir.file("SHORT.SFX").c_str()), SFX_SHORT_FILE);
    std::string big = bankText(defaultBank()) + std::string(100000, 'x');  // read only as far as needed
    dir.write("BIG.SFX", big);
    EXPECT_EQ(sfxLoadBankFile(&bank, dir.file("BIG.SFX").c_str()), SFX_OK);
}

// On a channel the game chooses, a play writes what the editor writes for
// the same effect on that channel.
TEST_F(Player, PlaysOnTheChannelTheGameChooses) {
    std::string bytes = readFile(kGolden + "/banks/VARIED.SFX");
    dir.write("V.SFX", bytes);
    ASSERT_TRUE(loadBank("V.SFX"));
    SfxBank bank;
    ASSERT_EQ(readBank(&bank, bytes), SFX_OK);
    for (int n : {0, 4, 13})
        for (int c = 0; c < 9; ++c) {
            EffectRecord r = EffectTable[n];
            r.channel = static_cast<int16_t>(c);
            EXPECT_EQ(played(bank, n, c), portsOf(recordWrites(r))) << n << " on " << c;
        }
    recorded.clear();
    EXPECT_EQ(sfxPlay(&bank, 0, 9), SFX_NO_SUCH_CHANNEL);
    EXPECT_EQ(sfxPlay(&bank, 0, -2), SFX_NO_SUCH_CHANNEL);
    EXPECT_EQ(sfxPlay(&bank, 26, 0), SFX_NO_SUCH_EFFECT);
    EXPECT_EQ(sfxPlay(&bank, -1, 0), SFX_NO_SUCH_EFFECT);
    EXPECT_TRUE(recorded.empty());
    // An effect without a channel of its own plays nothing there, and on a
    // chosen channel as its fields say.
    SfxBank odd;
    ASSERT_GE(readBank(&odd, readFile(kGolden + "/banks/ODD.SFX")), 0);
    ASSERT_EQ(odd.effect[3].channel, SFX_NO_CHANNEL);
    EXPECT_EQ(sfxPlay(&odd, 3, SFX_OWN_CHANNEL), SFX_NO_SUCH_CHANNEL);
    EXPECT_TRUE(recorded.empty());
    EXPECT_EQ(sfxPlay(&odd, 3, 2), SFX_OK);
    EXPECT_EQ(recorded.size(), 15u * 43);
}

TEST_F(Player, InitWritesWaveSelectEnableAndStopKeysOffAtTheSamePitch) {
    recorded.clear();
    sfxInit();
    EXPECT_EQ(recorded, portsOf({{0x01, 0x20}}));
    SfxBank bank;
    ASSERT_EQ(readBank(&bank, bankText(defaultBank())), SFX_OK);
    sfxPlay(&bank, 0, 5);
    recorded.clear();
    EXPECT_EQ(sfxStop(5), SFX_OK);
    EXPECT_EQ(recorded, portsOf({{0xB5, 0x17}}));  // 0x37 without the key
    recorded.clear();
    EXPECT_EQ(sfxStop(9), SFX_NO_SUCH_CHANNEL);
    EXPECT_TRUE(recorded.empty());
}

TEST_F(Player, WritesTheMusicsRhythmValueWhenTold) {
    SfxBank bank;
    ASSERT_EQ(readBank(&bank, bankText(defaultBank())), SFX_OK);
    for (int value : {SFX_RHYTHM_EFFECT, 0x00, 0x20, 0x3F, 0xFF}) {
        SCOPED_TRACE(value);
        sfxSetRhythm(value);
        std::vector<OplWrite> w = pairsOf(played(bank, 0));
        ASSERT_EQ(w.size(), 15u);
        EXPECT_EQ(w[10], (OplWrite{0xBD, static_cast<uint8_t>(value < 0 ? 0xC0 : value)}));
    }
    recorded.clear();
    EXPECT_EQ(sfxWriteRhythm(0x2A), SFX_OK);
    EXPECT_EQ(recorded, portsOf({{0xBD, 0x2A}}));
}

// Queued, nothing reaches the chip until the flush, which sends the writes
// in their order; what does not fit is refused whole.
TEST_F(Player, QueuedWritesWaitForTheFlush) {
    SfxBank bank;
    ASSERT_EQ(readBank(&bank, bankText(defaultBank())), SFX_OK);
    std::vector<PortOperation> direct = played(bank, 0, 2);
    sfxStop(2);
    std::vector<PortOperation> directStop(recorded.begin() + static_cast<long>(direct.size()), recorded.end());
    recorded.clear();
    sfxSetQueued(1);
    EXPECT_EQ(sfxPlay(&bank, 0, 2), SFX_OK);
    EXPECT_EQ(sfxStop(2), SFX_OK);
    EXPECT_TRUE(recorded.empty());
    sfxFlush();
    std::vector<PortOperation> expected = direct;
    expected.insert(expected.end(), directStop.begin(), directStop.end());
    EXPECT_EQ(recorded, expected);
    recorded.clear();
    sfxFlush();
    EXPECT_TRUE(recorded.empty());
    // Four plays fill 60 of the 63 places a queue of 64 holds.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(sfxPlay(&bank, 0, i), SFX_OK);
    EXPECT_EQ(sfxPlay(&bank, 0, 4), SFX_QUEUE_FULL);
    EXPECT_EQ(sfxStop(4), SFX_OK);
    EXPECT_EQ(sfxWriteRhythm(0), SFX_OK);
    EXPECT_EQ(sfxWriteRhythm(0), SFX_OK);
    EXPECT_EQ(sfxWriteRhythm(0), SFX_QUEUE_FULL);
    sfxFlush();
    EXPECT_EQ(pairsOf(recorded).size(), 63u);
    EXPECT_EQ(pairsOf(recorded)[45].reg, 0xB3);
    // Round the end of the queue and on.
    for (int round = 0; round < 5; ++round) {
        recorded.clear();
        EXPECT_EQ(sfxPlay(&bank, 0, 2), SFX_OK);
        EXPECT_EQ(sfxPlay(&bank, 0, 2), SFX_OK);
        sfxFlush();
        std::vector<PortOperation> twice = direct;
        twice.insert(twice.end(), direct.begin(), direct.end());
        EXPECT_EQ(recorded, twice);
    }
    sfxSetQueued(0);
}

// A header's pairs make the same effect as the bank's line.
TEST_F(Player, PlaysTheEffectsOfAnSfxtoolHeader) {
    std::string bytes = readFile(kGolden + "/banks/ODD.SFX");
    dir.write("O.SFX", bytes);
    ASSERT_TRUE(loadBank("O.SFX"));
    SfxBank bank;
    ASSERT_GE(readBank(&bank, bytes), 0);
    for (int n = 0; n < kEffectCount; ++n) {
        SCOPED_TRACE(n);
        std::vector<OplWrite> w = recordWrites(EffectTable[n]);
        std::vector<unsigned char> pairs;
        for (const OplWrite& p : w) pairs.insert(pairs.end(), {p.reg, p.value});
        SfxEffect e;
        sfxEffectFromPairs(&e, pairs.data(), static_cast<int>(w.size()), recordLengthMs(EffectTable[n]));
        if (w.empty())
            EXPECT_EQ(e.channel, SFX_NO_CHANNEL);
        else
            EXPECT_TRUE(sameEffect(e, bank.effect[n]));
    }
}

// The player's lengths are the envelope model's (sfxtool info, the
// header), rounded up to whole ms, for every envelope an operator can have
// on every note range, heard or not.
TEST_F(Player, LengthsAreTheEnvelopeModelsForEveryEnvelope) {
    SfxEffect e = {};
    e.channel = 0;
    int checked = 0;
    for (int keyOn = 0x20; keyOn < 0x40; keyOn += 2)  // every block, with and without F-number bit 9
        for (int ad = 0; ad < 256; ++ad)
            for (int sr = 0; sr < 256; ++sr) {
                // The carrier alone, and both operators heard with the
                // modulator's envelope the carrier's mirrored.
                for (int additive : {0, 1}) {
                    e.value[4] = static_cast<unsigned char>(additive ? (ad * 7) & 0xFF : 0);
                    e.value[6] = static_cast<unsigned char>(additive ? 255 - sr : 0);
                    e.value[5] = static_cast<unsigned char>(ad);
                    e.value[7] = static_cast<unsigned char>(sr);
                    e.value[9] = static_cast<unsigned char>(additive);
                    e.value[12] = static_cast<unsigned char>(keyOn);
                    if (!additive && (keyOn & 3) == 2 && ad % 3 != 0) continue;  // a sample
                    PlayValues v{};
                    v[playModAttackDecay] = e.value[4];
                    v[playCarAttackDecay] = e.value[5];
                    v[playModSustainRelease] = e.value[6];
                    v[playCarSustainRelease] = e.value[7];
                    v[playFeedbackConnection] = e.value[9];
                    v[playKeyOn] = e.value[12];
                    unsigned model = wholeLengthMs(soundLengthMs(voiceOfPlay(v)));
                    ASSERT_EQ(sfxLengthMs(&e), model) << std::hex << keyOn << " " << ad << " " << sr << " " << additive
                                                      << " " << soundLengthMs(voiceOfPlay(v));
                    ++checked;
                }
            }
    EXPECT_GT(checked, 1000000);
    e.channel = SFX_NO_CHANNEL;
    EXPECT_EQ(sfxLengthMs(&e), 0u);
}

TEST_F(Player, LengthsInTicksRoundUp) {
    struct Case {
        unsigned ms;
        unsigned long milliHz;
        unsigned ticks;
    } cases[] = {
        {0, SFX_BIOS_TICK_MHZ, 0},
        {1, SFX_BIOS_TICK_MHZ, 1},
        {1000, SFX_BIOS_TICK_MHZ, 19},    // 18.207
        {10000, SFX_BIOS_TICK_MHZ, 183},  // 182.07
        {1000, 70000, 70},
        {1001, 70000, 71},
        {65534, 1000000, 65534},
        {65534, 1193182000UL, 65534},  // more ticks than 16 bits: the most there may be
        {SFX_FOREVER, 1000, SFX_FOREVER},
        {42107, 1193182000UL, 65534},
        {3, 333333, 1},
        {3, 333334, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(sfxLengthTicks(c.ms, c.milliHz), c.ticks) << c.ms << " at " << c.milliHz;
    for (unsigned ms = 0; ms < 50000; ms += 7)
        for (unsigned long mhz : {18207UL, 60000UL, 140000UL, 1000000UL, 999999UL, 1193182000UL, 12345678UL}) {
            unsigned long long exact = (static_cast<unsigned long long>(ms) * mhz + 999999) / 1000000;
            ASSERT_EQ(sfxLengthTicks(ms, mhz), std::min<unsigned long long>(exact, 65534)) << ms << " " << mhz;
        }
}
