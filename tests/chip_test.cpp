#include <gtest/gtest.h>

#include "hosts/headless/headless.h"
#include "opl/chip_facts.h"
#include "sound/chip.h"
#include "sound/effect_table.h"
#include "support/test_support.h"

namespace {
class Chip : public ::testing::Test {
protected:
    void SetUp() override {
        useBackend(&machine);
        fillChannelRegisterMap();
        initEffectTable();
    }
    HeadlessBackend machine;
};

// Checks the writes and the delay reads around each one.
void expectRegisterWrites(const std::vector<PortOperation>& log, const std::vector<OplWrite>& writes) {
    std::vector<PortOperation> expected;
    for (const auto& w : writes) {
        expected.push_back({true, 0x388, static_cast<uint8_t>(w.reg)});
        for (int i = 0; i < 6; ++i) expected.push_back({false, 0x388, 0});
        expected.push_back({true, 0x389, static_cast<uint8_t>(w.value)});
        for (int i = 0; i < 35; ++i) expected.push_back({false, 0x388, 0});
    }
    ASSERT_EQ(log.size(), expected.size());
    EXPECT_TRUE(log == expected);
}
}  // namespace

TEST_F(Chip, PlayOfTheDefaultEffect) {
    playRegisterString(encodeEffect(0));
    expectRegisterWrites(machine.portLog, {{0xB0, 0x00},
                                           {0x20, 0x80},
                                           {0x23, 0xC0},
                                           {0x40, 0x00},
                                           {0x43, 0x00},
                                           {0x60, 0xB7},
                                           {0x63, 0x49},
                                           {0x80, 0x78},
                                           {0x83, 0x64},
                                           {0xA0, 0x00},
                                           {0xBD, 0xC0},
                                           {0xC0, 0x01},
                                           {0xE0, 0x00},
                                           {0xE3, 0x00},
                                           {0xB0, 0x37}});
}

TEST_F(Chip, PlayOnChannelEight) {
    EffectTable[0].channel = 8;
    playRegisterString(encodeEffect(0));
    expectRegisterWrites(machine.portLog, {{0xB8, 0x00},
                                           {0x32, 0x80},
                                           {0x35, 0xC0},
                                           {0x52, 0x00},
                                           {0x55, 0x00},
                                           {0x72, 0xB7},
                                           {0x75, 0x49},
                                           {0x92, 0x78},
                                           {0x95, 0x64},
                                           {0xA8, 0x00},
                                           {0xBD, 0xC0},
                                           {0xC8, 0x01},
                                           {0xF2, 0x00},
                                           {0xF5, 0x00},
                                           {0xB8, 0x37}});
}

TEST_F(Chip, ChannelOutsideTheMapWritesNothing) {
    for (int16_t c : {9, 15, 255, -1, 1000}) {
        EffectTable[0].channel = c;
        playRegisterString(encodeEffect(0));
    }
    EXPECT_TRUE(machine.portLog.empty());
    playRegisterString("garbage");  // channel 0, every value 0
    EXPECT_EQ(chipWrites(machine).size(), 15u);
}

TEST_F(Chip, SilenceWritesZeroToEveryRegisterOfEveryChannel) {
    silenceAllChannels();
    silenceAllChannels();
    std::vector<OplWrite> writes;
    for (int round = 0; round < 2; ++round)
        for (int c = 0; c < kOplChannels; ++c) {
            int m = kOplModulatorOffset[c];
            for (int a : {0xB0 + c, 0x20 + m, 0x23 + m, 0x40 + m, 0x43 + m, 0x60 + m, 0x63 + m, 0x80 + m, 0x83 + m,
                          0xA0 + c, 0xBD, 0xC0 + c, 0xE0 + m, 0xE3 + m, 0xB0 + c})
                writes.push_back({static_cast<uint8_t>(a), 0});
        }
    expectRegisterWrites(machine.portLog, writes);
    EXPECT_EQ(writes.size(), 270u);
}

TEST_F(Chip, MixerPreparationWithItsDelayReads) {
    prepareMixer();
    std::vector<PortOperation> expected;
    const int steps[9][3] = {{0x00, 0x00, 24}, {0x26, 0xFF, 6}, {0x34, 0xF0, 6}, {0x35, 0xF0, 6}, {0x22, 0xFF, 6},
                             {0x3D, 0x60, 6},  {0x3E, 0x60, 6}, {0x3C, 0x18, 6}, {0x30, 0xF8, 6}};
    for (const auto& s : steps) {
        expected.push_back({true, 0x224, static_cast<uint8_t>(s[0])});
        for (int i = 0; i < s[2]; ++i) expected.push_back({false, 0x388, 0});
        expected.push_back({true, 0x225, static_cast<uint8_t>(s[1])});
    }
    EXPECT_TRUE(machine.portLog == expected);
}

// The pure form gives what a play writes, without a machine: for every
// channel, out-of-range values, and strings that are not an encoder's.
TEST_F(Chip, RegisterWritesAreTheWritesOfAPlay) {
    std::vector<RegisterString> strings = {"garbage", "", "&H00&H80&HC0&H41&H41&HB7&H49&H78&H64&HFF&HC0&H0F&H03"};
    for (int16_t c : {0, 3, 8, 9, -1, 300}) {
        EffectTable[0].channel = c;
        strings.push_back(encodeEffect(0));
    }
    EffectTable[0].modWaveForm = 16;
    strings.push_back(encodeEffect(0));
    for (const RegisterString& s : strings) {
        machine.portLog.clear();
        machine.opl.log.clear();
        playRegisterString(s);
        RegisterWrites pure = registerWritesOn(filledChannelRegisterMap(), s);
        RegisterWrites global = registerWrites(s);
        std::vector<OplWrite> expected;
        for (int16_t i = 0; i < pure.count; ++i) {
            expected.push_back({pure.writes[i].reg, pure.writes[i].value});
            EXPECT_EQ(pure.writes[i], global.writes[i]);
        }
        EXPECT_EQ(pure.count, global.count);
        EXPECT_EQ(chipWrites(machine), expected) << s;
        EXPECT_TRUE(pure.count == 0 || pure.count == 15) << s;
    }
}
