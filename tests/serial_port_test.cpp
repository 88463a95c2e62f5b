// Opening a board's port: what cannot be a board is named with the reason,
// in one line, and never waited on.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "opl/opl_sinks.h"
#include "opl/serial_port.h"
#include "support/simulated_board.h"
#include "support/test_support.h"

namespace {

// The error of opening KIND:PATH, or "" when it opened.
std::string openError(const std::string& kind, const std::string& path) {
    OplSinkChoice choice;
    std::string error;
    EXPECT_TRUE(parseOplSinkChoice(kind + ":" + path, &choice, &error)) << error;
    std::unique_ptr<OplSink> sink = makeOplSink(choice, &error);
    return sink ? "" : error;
}

}  // namespace

TEST(SerialPort, WhatIsNoBoardIsNamedWithItsReason) {
    ScratchDir dir;
    dir.write("plain", "not a port");
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    struct Case {
        std::string path, reason;
    };
    const Case cases[] = {
        {dir.file("none"), "no such file"},
        {dir.path(), "is a directory"},
        {dir.file("plain"), "not a terminal"},
        {dir.file("fifo"), "not a terminal"},  // opened without waiting for a writer
        {"/dev/null", "not a terminal"},
        {dir.file("plain/x"), "not a directory"},
    };
    for (const char* kind : {"serial", "retrowave"})
        for (const Case& c : cases) EXPECT_EQ(openError(kind, c.path), c.path + ": " + c.reason) << kind;
}

TEST(SerialPort, APortInUseByAnotherProgramIsRefused) {
    SimulatedBoard board(SimulatedBoard::Firmware::serialPassthrough);
    SerialPort other;
    std::string error;
    ASSERT_TRUE(other.open(board.path(), 115200, &error)) << error;
    EXPECT_EQ(openError("serial", board.path()), board.path() + ": in use by another program");
    EXPECT_EQ(openError("retrowave", board.path()), board.path() + ": in use by another program");
    other.close();
    EXPECT_EQ(openError("serial", board.path()), "");
}

TEST(SerialPort, APortThatMayNotBeOpenedIsPermissionDenied) {
    SimulatedBoard board(SimulatedBoard::Firmware::serialPassthrough);
    ASSERT_EQ(chmod(board.path().c_str(), 0600), 0);
    ChildOutcome got = inChild([&] { return openError("serial", board.path()); }, ChildAs::nobody);
    SKIP_IF_CHILD_COULD_NOT(got);
    ASSERT_FALSE(got.timedOut);
    EXPECT_EQ(got.text, board.path() + ": permission denied");
}
