// The RetroWave OPL3's USB serial protocol, byte for byte as SudoMaker's
// RetroWaveLib makes it: the frames of Protocol/Serial.c
// (retrowave_protocol_serial_pack), the expander set-up of RetroWave.c
// (retrowave_io_init) and the writes and the reset of Board/OPL3.c. The
// frames below are what the library's packing gives for these transfers.
#include <gtest/gtest.h>

#include <cmath>

#include "opl/retrowave_sink.h"
#include "support/simulated_board.h"

TEST(RetroWaveSink, FramesAreWhatTheLibraryPacks) {
    struct Case {
        std::vector<uint8_t> transfer, frame;
    };
    const Case cases[] = {
        {{}, {0x00, 0x02}},
        {{0x00}, {0x00, 0x01, 0x01, 0x02}},
        {{0x42, 0x12, 0xFE, 0x00}, {0x00, 0x43, 0x09, 0xBF, 0xC1, 0x01, 0x02}},  // the reset
        {{0x42, 0x12, 0xE1, 0xB0, 0xE3, 0x37, 0xFB, 0x37},
         {0x00, 0x43, 0x09, 0xB9, 0x37, 0x0F, 0x19, 0xDF, 0xF7, 0x37, 0x81, 0x02}},  // 0xB0 = 0x37
        {{0x42, 0x12, 0xE5, 0x05, 0xE7, 0x00, 0xFB, 0x00},
         {0x00, 0x43, 0x09, 0xB9, 0xA1, 0x5F, 0x39, 0x03, 0xF7, 0x01, 0x01, 0x02}},  // 0x105 = 0
        {{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}, {0x00, 0x01, 0x81, 0x81, 0x61, 0x41, 0x29, 0x19, 0x0F, 0x02}},
        {std::vector<uint8_t>(8, 0xFF), {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x81, 0x02}},
    };
    for (const Case& c : cases) EXPECT_EQ(retroWaveFrame(c.transfer), c.frame) << c.transfer.size();
}

TEST(RetroWaveSink, AFrameIsTheLibrarysLengthWithNoMarkInside) {
    for (size_t n = 0; n < 200; ++n) {
        std::vector<uint8_t> transfer(n);
        for (size_t i = 0; i < n; ++i) transfer[i] = static_cast<uint8_t>(i * 37 + n);
        const std::vector<uint8_t> frame = retroWaveFrame(transfer);
        // retrowave_protocol_serial_packed_length
        ASSERT_EQ(frame.size(), static_cast<size_t>(std::ceil(n * 8.0 / 7)) + 2) << n;
        EXPECT_EQ(frame.front(), 0x00);
        EXPECT_EQ(frame.back(), 0x02);
        for (size_t i = 1; i + 1 < frame.size(); ++i) ASSERT_EQ(frame[i] & 0x01, 0x01) << n << " " << i;
    }
}

TEST(RetroWaveSink, WritesShareATransferOfPortPairs) {
    const OplWrite writes[] = {{0xB0, 0x00}, {0x20, 0x80}, {0xB0, 0x37}};
    const std::vector<uint8_t> expected = {0x42, 0x12, 0xE1, 0xB0, 0xE3, 0x00, 0xFB, 0x00, 0xE1, 0x20,
                                           0xE3, 0x80, 0xFB, 0x80, 0xE1, 0xB0, 0xE3, 0x37, 0xFB, 0x37};
    EXPECT_EQ(retroWaveWriteTransfer(writes, 3), expected);
    const OplWrite second{0x05, 0x01};
    EXPECT_EQ(retroWaveWriteTransfer(&second, 1, 1),
              (std::vector<uint8_t>{0x42, 0x12, 0xE5, 0x05, 0xE7, 0x01, 0xFB, 0x01}));
    // As many writes as the library's buffer of 8192 bytes holds.
    EXPECT_LE(2 + 6 * kRetroWaveProtocol.batchLimit, 8192u);
    EXPECT_GT(2 + 6 * (kRetroWaveProtocol.batchLimit + 1), 8192u);
}

TEST(RetroWaveSink, TheStartSetsUpTheExpandersResetsTheChipAndSaysOpl2Mode) {
    const auto transfers = retroWaveStartTransfers();
    ASSERT_EQ(transfers.size(), 1 + 8 * 3 + 2 + 1u);
    EXPECT_EQ(transfers[0], std::vector<uint8_t>{0x00});
    for (int a = 0; a < 8; ++a) {
        const uint8_t op = static_cast<uint8_t>((0x20 + a) << 1);
        EXPECT_EQ(transfers[1 + 3 * a], (std::vector<uint8_t>{op, 0x0A, 0x28}));
        EXPECT_EQ(transfers[2 + 3 * a], (std::vector<uint8_t>{op, 0x00, 0x00, 0x00}));
        EXPECT_EQ(transfers[3 + 3 * a], (std::vector<uint8_t>{op, 0x12, 0xFF, 0xFF}));
    }
    EXPECT_EQ(transfers[25], (std::vector<uint8_t>{0x42, 0x12, 0xFE, 0x00}));
    EXPECT_EQ(transfers[26], (std::vector<uint8_t>{0x42, 0x12, 0xFF, 0x00}));
    EXPECT_EQ(transfers[27], (std::vector<uint8_t>{0x42, 0x12, 0xE5, 0x05, 0xE7, 0x00, 0xFB, 0x00}));
}

TEST(RetroWaveSink, ThePortIsSetUpAsTheLibrarySetsIt) {
    SimulatedBoard board(SimulatedBoard::Firmware::retroWave);
    std::string error;
    std::unique_ptr<OplSink> sink = makeRetroWaveSink(board.path(), &error);
    ASSERT_TRUE(sink) << error;
    EXPECT_EQ(sink->describe(), "the RetroWave OPL3 on " + board.path() + " (its USB serial protocol)");
    const termios tio = board.portSettings();
    EXPECT_EQ(cfgetospeed(&tio), B2000000);
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & PARENB, 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(makeRetroWaveSink("", &error), nullptr);
    EXPECT_EQ(error, "retrowave: needs the path of the board's port (retrowave:/dev/ttyACM0)");
}
