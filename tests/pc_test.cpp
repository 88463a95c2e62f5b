// The one model of the PC under every backend (machine/), seen through
// the headless machine: the ports and their devices, the mouse driver, the
// keyboard buffer, the display memory and the clock.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "hosts/headless/headless.h"
#include "hosts/common/button_presses.h"
#include "machine/port_bus.h"
#include "opl/recording_sink.h"
#include "sound/chip.h"
#include "support/test_support.h"

namespace {

float decibels(float gain) { return 20.0f * std::log10(gain); }

// A machine whose input reads need no script: each read just happens.
struct Machine : HeadlessBackend {
    Machine() {
        onInputRequest = [](bool) {};
    }
};

}  // namespace

TEST(PcPorts, EachPortGoesToItsDeviceAndTheRestFloat) {
    Machine m;
    EXPECT_EQ(m.portRead(kOplAddressPort), 0x06);  // an OPL2 with no timer running
    EXPECT_EQ(m.portRead(kOplDataPort), 0xFF);
    EXPECT_EQ(m.portRead(kMixerIndexPort), 0xFF);
    for (uint16_t port : {0x000, 0x060, 0x220, 0x226, 0x387, 0x38A, 0x3C8, 0xFFFF}) {
        m.portWrite(port, 0x55);  // goes nowhere
        EXPECT_EQ(m.portRead(port), 0xFF) << port;
    }
    EXPECT_TRUE(m.opl.log.empty());
    m.portWrite(kMixerIndexPort, 0x3C);
    m.portWrite(kMixerDataPort, 0x18);
    EXPECT_EQ(m.portRead(kMixerDataPort), 0x18);  // the mixer keeps what it was given
}

TEST(PcPorts, TheOplLatchesTheRegisterAndLogsEachWriteWithItsTime) {
    Machine m;
    RecordingSink sunk;
    m.opl.sink = &sunk;
    m.portWrite(kOplDataPort, 0x11);  // before any select: register 0
    m.portWrite(kOplAddressPort, 0xB0);
    m.portRead(kOplAddressPort);
    m.portWrite(kOplDataPort, 0x20);
    m.portWrite(kOplDataPort, 0x31);  // the latch holds
    m.timeOfDay();                    // the clock moves on 10 ms
    m.portWrite(kOplAddressPort, 0x40);
    m.portWrite(kOplDataPort, 0x3F);
    const std::vector<OplWrite> expected = {{0x00, 0x11}, {0xB0, 0x20}, {0xB0, 0x31}, {0x40, 0x3F}};
    EXPECT_EQ(sunk.writes, expected);
    EXPECT_EQ(m.opl.writes(), expected);
    const int64_t noon = 12LL * 3600 * 1000;
    EXPECT_EQ(m.opl.log[2], (TimedOplWrite{noon, {0xB0, 0x31}}));
    EXPECT_EQ(m.opl.log[3], (TimedOplWrite{noon + 10, {0x40, 0x3F}}));
    // The port log has every operation, reads too.
    ASSERT_EQ(m.portLog.size(), 7u);
    EXPECT_EQ(m.portLog[2], (PortOperation{false, kOplAddressPort, 0}));

    Machine quiet;
    quiet.opl.keepLog = false;
    quiet.recordPorts = false;
    quiet.portWrite(kOplAddressPort, 0xB0);
    quiet.portWrite(kOplDataPort, 0x20);
    EXPECT_TRUE(quiet.opl.log.empty());
    EXPECT_TRUE(quiet.portLog.empty());
}

TEST(PcPorts, ThePlaysRegisterWritesAreTheDevicesLog) {
    Machine m;
    useBackend(&m);
    fillChannelRegisterMap();
    silenceAllChannels();
    useBackend(nullptr);
    // What the port log says, decoded by hand, is what the device logged.
    std::vector<OplWrite> decoded;
    uint8_t selected = 0;
    for (const auto& op : m.portLog) {
        if (op.write && op.port == kOplAddressPort) selected = op.value;
        if (op.write && op.port == kOplDataPort) decoded.push_back({selected, op.value});
    }
    EXPECT_EQ(decoded.size(), 9u * 15);
    EXPECT_EQ(chipWrites(m), decoded);
}

TEST(PcPorts, PortLogLinesAreThoseOfPrintf) {
    const PortOperation ops[] = {{true, 0x388, 0xB0}, {false, 0x388, 0},   {true, 0x389, 0x00},  {true, 0x224, 0xFF},
                                 {false, 0x225, 0},   {true, 0x000, 0x0A}, {true, 0x1234, 0x5C}, {false, 0xFFFF, 0}};
    std::string expected;
    for (const auto& op : ops) {
        char line[32];
        if (op.write)
            std::snprintf(line, sizeof line, "out %03X %02X\n", op.port, op.value);
        else
            std::snprintf(line, sizeof line, "in %03X\n", op.port);
        expected += line;
    }
    EXPECT_EQ(formatPortLog(std::vector<PortOperation>(std::begin(ops), std::end(ops))), expected);
}

TEST(PcMixer, MixerVolumesAfterResetAndAfterTheProgramsPreparation) {
    MixerModel mixer;
    EXPECT_NEAR(decibels(mixer.fmGain(0)), -28.0f, 0.01f);  // FM and master at -14 dB each
    EXPECT_NEAR(decibels(mixer.fmGain(1)), -28.0f, 0.01f);

    HeadlessBackend machine;
    useBackend(&machine);
    prepareMixer();
    useBackend(nullptr);
    const MixerModel& prepared = machine.mixer.model();
    // FM at 0xF0 (-2 dB) on both sides; the master at full on both sides,
    // the right one through the Sound Blaster Pro register 0x22.
    EXPECT_NEAR(decibels(prepared.fmGain(0)), -2.0f, 0.01f);
    EXPECT_NEAR(decibels(prepared.fmGain(1)), -2.0f, 0.01f);
}

TEST(PcMixer, MixerRegistersOfBothLayouts) {
    struct Step {
        uint8_t index, value;
    };
    struct Case {
        std::vector<Step> steps;
        float leftDb, rightDb;
    };
    const Case cases[] = {
        {{{0x26, 0xFF}, {0x22, 0xFF}}, 0.0f, 0.0f},
        {{{0x26, 0xF7}, {0x22, 0xFF}}, 0.0f, -32.0f},  // Pro nibbles: left high, right low
        {{{0x34, 0xF8}, {0x35, 0x00}, {0x22, 0xFF}}, 0.0f, -62.0f},
        {{{0x26, 0xFF}, {0x30, 0xF8}, {0x31, 0x08}}, 0.0f, -60.0f},
        {{{0x26, 0xFF}, {0x22, 0xFF}, {0x00, 0x00}}, -28.0f, -28.0f},            // a reset undoes everything
        {{{0x26, 0xFF}, {0x22, 0xFF}, {0x3C, 0x00}, {0x44, 0x00}}, 0.0f, 0.0f},  // other registers
    };
    for (const auto& c : cases) {
        MixerModel mixer;
        for (const auto& s : c.steps) {
            mixer.selectRegister(s.index);
            mixer.write(s.value);
        }
        EXPECT_NEAR(decibels(mixer.fmGain(0)), c.leftDb, 0.01f) << c.steps.size();
        EXPECT_NEAR(decibels(mixer.fmGain(1)), c.rightDb, 0.01f) << c.steps.size();
    }
    MixerModel mixer;
    mixer.selectRegister(0x26);
    mixer.write(0xF7);
    EXPECT_EQ(mixer.read(), 0xF7);
    mixer.selectRegister(0x3C);
    mixer.write(0x18);
    EXPECT_EQ(mixer.read(), 0x18);
}

TEST(PcMixer, TheDesktopHearsEveryChangeOfTheVolumes) {
    Machine m;
    std::vector<float> left;
    m.mixer.onChange = [&] { left.push_back(m.mixer.model().fmGain(0)); };
    m.portWrite(kMixerIndexPort, 0x34);  // a select alone changes nothing
    EXPECT_TRUE(left.empty());
    m.portWrite(kMixerDataPort, 0xF8);
    m.portWrite(kMixerIndexPort, 0x30);
    m.portWrite(kMixerDataPort, 0xF8);
    ASSERT_EQ(left.size(), 2u);
    EXPECT_NEAR(decibels(left[0]), -14.0f, 0.01f);  // the master still at -14 dB
    EXPECT_NEAR(decibels(left[1]), 0.0f, 0.01f);
}

TEST(PcMouseDriver, ThePointerShowsOnlyWhenEveryHideIsMatched) {
    Machine m;
    EXPECT_FALSE(m.pointerVisible());
    EXPECT_TRUE(m.mouseReset());
    m.mouseShow();
    EXPECT_TRUE(m.pointerVisible());
    m.mouseShow();  // never above visible
    m.mouseHide();
    EXPECT_FALSE(m.pointerVisible());
    m.mouseHide();
    m.mouseShow();
    EXPECT_FALSE(m.pointerVisible());
    m.mouseShow();
    EXPECT_TRUE(m.pointerVisible());
    m.mouseReset();  // a reset hides it again
    EXPECT_FALSE(m.pointerVisible());
    EXPECT_EQ(m.hideLevel, 1);

    Machine none;
    none.mousePresent = false;
    EXPECT_FALSE(none.mouseReset());
}

TEST(PcMouseDriver, AReadGivesTheStateTheHostLeftAndCounts) {
    Machine m;
    m.onInputRequest = [&](bool) {
        m.mouseButtons = 3;
        m.mouseX = 639;
        m.mouseY = 12;
    };
    int16_t b = 0, x = 0, y = 0;
    m.mouseRead(&b, &x, &y);
    EXPECT_EQ(b, 3);
    EXPECT_EQ(x, 639);
    EXPECT_EQ(y, 12);
    EXPECT_EQ(m.mouseReads, 1u);
}

// What the host's button events between two reads leave for the next read
// (the desktop and the web page feed the same record).
TEST(PcMouseDriver, BetweenTwoReadsOnePressOfEachButtonIsKept) {
    struct Event {
        char kind;  // p press, r release, f focus lost
        int16_t bits;
        int x;
    };
    struct Case {
        const char* what;
        std::vector<Event> events;
        int16_t buttons;
        bool atPress;
        int pressX;
        int16_t nextButtons;  // the read after, with nothing in between
    };
    const Case cases[] = {
        {"nothing", {}, 0, false, 0, 0},
        {"a click shorter than the gap", {{'p', 1, 10}, {'r', 1, 0}}, 1, true, 10, 0},
        {"a press still held", {{'p', 1, 10}}, 1, false, 10, 1},
        {"five clicks: the last one's place, once",
         {{'p', 1, 1},
          {'r', 1, 0},
          {'p', 1, 2},
          {'r', 1, 0},
          {'p', 1, 3},
          {'r', 1, 0},
          {'p', 1, 4},
          {'r', 1, 0},
          {'p', 1, 5},
          {'r', 1, 0}},
         1,
         true,
         5,
         0},
        {"a right click while the left is held", {{'p', 1, 7}, {'p', 2, 8}, {'r', 2, 0}}, 3, true, 8, 1},
        {"the focus goes with a button held", {{'p', 2, 9}, {'f', 0, 0}}, 2, true, 9, 0},
    };
    for (const Case& c : cases) {
        ButtonPresses presses;
        for (const Event& e : c.events) {
            if (e.kind == 'p') presses.press(e.bits, e.x, 0);
            if (e.kind == 'r') presses.release(e.bits);
            if (e.kind == 'f') presses.letGoAll();
        }
        EXPECT_EQ(presses.pressWaiting(), !c.events.empty()) << c.what;
        ButtonPresses::Report report = presses.read();
        EXPECT_EQ(report.buttons, c.buttons) << c.what;
        EXPECT_EQ(report.atPress, c.atPress) << c.what;
        if (!c.events.empty()) {
            EXPECT_EQ(presses.pressX, c.pressX) << c.what;
        }
        EXPECT_FALSE(presses.pressWaiting()) << c.what;
        EXPECT_EQ(presses.read().buttons, c.nextButtons) << c.what;
    }
}

TEST(PcKeyboardBuffer, HoldsFifteenKeysInOrderAndDropsTheSixteenth) {
    Machine m;
    for (int round = 0; round < 3; ++round) {  // the ring goes round
        for (uint8_t i = 0; i < 16; ++i) EXPECT_EQ(m.pushKey(static_cast<uint8_t>('a' + i), i), i < 15) << int(i);
        EXPECT_EQ(m.keys.size(), 15u);
        for (uint8_t i = 0; i < 10; ++i) {
            uint8_t c = 0, s = 0;
            ASSERT_TRUE(m.keyboardTake(&c, &s));
            EXPECT_EQ(c, 'a' + i);
            EXPECT_EQ(s, i);
        }
        m.keyboardFlush();
        EXPECT_TRUE(m.keys.empty());
        uint8_t c, s;
        EXPECT_FALSE(m.keyboardTake(&c, &s));
    }
    EXPECT_EQ(m.keysTaken, 30u);
    EXPECT_EQ(m.flushes, 3u);
    EXPECT_EQ(m.keyboardReads, 33u);
}

TEST(PcDisplay, GraphicsModeClearsTheScreenAndTextModeKeepsIt) {
    Machine m;
    EXPECT_EQ(m.displayMode(), DisplayMode::text80);
    uint8_t* p = m.pixels();
    std::fill(p, p + kScreenWidth * kScreenHeight, 9);
    m.setDisplayMode(DisplayMode::text80);
    EXPECT_EQ(m.screen[123], 9);
    m.setDisplayMode(DisplayMode::graphics640x480x16);
    EXPECT_EQ(m.displayMode(), DisplayMode::graphics640x480x16);
    EXPECT_EQ(std::count(m.screen.begin(), m.screen.end(), 0), kScreenWidth * kScreenHeight);
}

TEST(PcClock, TheHeadlessClockStartsAtNoonAndMovesOnWithEachRead) {
    Machine m;
    EXPECT_EQ(m.timeOfDay(), 12 * 360000);
    EXPECT_EQ(m.timeOfDay(), 12 * 360000 + 1);  // 10 ms a read of the time
    int16_t b, x, y;
    uint8_t c, s;
    for (int i = 0; i < 5; ++i) m.mouseRead(&b, &x, &y);
    for (int i = 0; i < 5; ++i) m.keyboardTake(&c, &s);
    EXPECT_EQ(m.timeOfDay(), 12 * 360000 + 3);  // 1 ms a read of the input
    m.clockMs = 24LL * 3600 * 1000 - 10;
    EXPECT_EQ(m.timeOfDay(), 8639999);
    EXPECT_EQ(m.timeOfDay(), 0);  // midnight
}

TEST(PcMachine, OnlyReadsOfTheInputThatBringNothingLeaveTheActivityAsItWas) {
    Machine m;
    int16_t b, x, y;
    uint8_t c, s;
    uint64_t before = m.activity();
    m.mouseRead(&b, &x, &y);
    m.keyboardTake(&c, &s);
    EXPECT_EQ(m.activity(), before);
    m.pushKey('x', 45);
    m.keyboardTake(&c, &s);  // a key taken
    EXPECT_EQ(m.activity(), before + 1);
    m.portRead(kOplAddressPort);
    m.portWrite(kOplAddressPort, 0);
    m.timeOfDay();
    m.pixels();
    m.setDisplayMode(DisplayMode::text80);
    m.mouseShow();
    m.mouseHide();
    m.mouseReset();
    m.keyboardFlush();
    m.writeLineToConsole("line");
    EXPECT_EQ(m.activity(), before + 11);
    EXPECT_EQ(m.consoleLines, std::vector<std::string>{"line"});
}
