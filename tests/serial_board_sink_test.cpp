// The 3-byte protocol of the OPL2 Audio Board and the OPL3 Duo, byte for
// byte as Nuke.YKT's protocol lays a write out (the ArduinoOPL2 wiki;
// DOSBox-X's opl2board and opl3duoboard, the OPL3 Bank Editor):
//   1 0 0 0 A9 A8 A7 A6 | 0 A5 A4 A3 A2 A1 A0 D7 | 0 D6 D5 D4 D3 D2 D1 D0
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "opl/serial_board_sink.h"
#include "support/simulated_board.h"

TEST(SerialBoardSink, AWriteIsThreeBytesAsTheProtocolLaysThemOut) {
    struct Case {
        BoardWrite write;
        std::array<uint8_t, 3> bytes;
    };
    const Case cases[] = {
        {{0x000, 0x00}, {0x80, 0x00, 0x00}}, {{0x0B0, 0x37}, {0x82, 0x60, 0x37}},  // the default effect's key-on
        {{0x020, 0x80}, {0x80, 0x41, 0x00}},                                       // D7 in the second byte
        {{0x0FF, 0xA5}, {0x83, 0x7F, 0x25}},                                       // the firmware's reset command
        {{0x105, 0x01}, {0x84, 0x0A, 0x01}},                                       // the second bank (A8)
        {{0x3F5, 0xFF}, {0x8F, 0x6B, 0x7F}},  // the second chip of an OPL3 Duo (A9)
    };
    for (const Case& c : cases) EXPECT_EQ(nukeYktBytes(c.write), c.bytes) << std::hex << c.write.reg;
}

TEST(SerialBoardSink, OnlyTheFirstByteOfAWriteCarriesTheMarker) {
    // So the firmware finds the start of every write, and a lost byte costs
    // one write, not every one after it.
    std::set<std::array<uint8_t, 3>> seen;
    for (int reg = 0; reg < 0x400; ++reg)
        for (int value = 0; value < 256; ++value) {
            const auto b = nukeYktBytes({static_cast<uint16_t>(reg), static_cast<uint8_t>(value)});
            ASSERT_EQ(b[0] & 0xF0, 0x80);
            ASSERT_EQ(b[1] & 0x80, 0);
            ASSERT_EQ(b[2] & 0x80, 0);
            seen.insert(b);
        }
    EXPECT_EQ(seen.size(), 0x400u * 256);  // no two writes alike
}

TEST(SerialBoardSink, TheResetClearsBothBanksSilentlyAndLeavesTheChipInItsOpl2Mode) {
    const std::vector<BoardWrite> writes = serialBoardStartWrites();
    ASSERT_EQ(writes.size(), 2 + 214 + 1 + 214 + 1u);
    EXPECT_EQ(writes[0].reg, 0x105);  // the OPL3's mode, to clear the second bank
    EXPECT_EQ(writes[0].value, 0x01);
    EXPECT_EQ(writes[1].reg, 0x104);  // no four-operator channels
    EXPECT_EQ(writes[1].value, 0x00);
    const auto opl2Mode = std::find_if(writes.begin(), writes.end(),
                                       [](const BoardWrite& w) { return w.reg == 0x105 && w.value == 0x00; });
    ASSERT_NE(opl2Mode, writes.end());
    for (auto w = writes.begin(); w != writes.end(); ++w) {
        // Never 0x01 (the wave select of an OPL2), nor the timers: the
        // program does not write them.
        EXPECT_TRUE((w->reg & 0xFF) >= 0x20 || w->reg == 0x08 || w->reg == 0x104 || w->reg == 0x105) << w->reg;
        if ((w->reg & 0xFF) < 0x20) continue;
        const bool level = (w->reg & 0xFF) >= 0x40 && (w->reg & 0xFF) <= 0x55;
        EXPECT_EQ(w->value, level ? 0x3F : 0x00) << w->reg;
        // The second bank in the OPL3's mode, the first in the OPL2's.
        EXPECT_EQ(w->reg >= 0x100, w < opl2Mode) << w->reg;
    }
    for (uint16_t bank : {0x000, 0x100})
        for (uint16_t reg = 0x20; reg <= 0xF5; ++reg)
            EXPECT_EQ(
                std::count_if(writes.begin(), writes.end(), [&](const BoardWrite& w) { return w.reg == (bank | reg); }),
                1)
                << (bank | reg);
    EXPECT_EQ(writes.back().reg, 0x08);
}

TEST(SerialBoardSink, ThePortIsSetUpAt115200Baud8N1WithoutFlowControl) {
    SimulatedBoard board(SimulatedBoard::Firmware::serialPassthrough);
    std::string error;
    std::unique_ptr<OplSink> sink = makeSerialBoardSink(board.path(), &error);
    ASSERT_TRUE(sink) << error;
    EXPECT_EQ(sink->describe(), "the OPL board on " + board.path() + " (the 3-byte serial protocol)");
    const termios tio = board.portSettings();
    EXPECT_EQ(cfgetospeed(&tio), B115200);
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_NE(tio.c_cflag & CLOCAL, 0u);
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(makeSerialBoardSink("", &error), nullptr);
    EXPECT_EQ(error, "serial: needs the path of the board's port (serial:/dev/ttyUSB0)");
}
