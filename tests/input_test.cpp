#include <gtest/gtest.h>

#include "hosts/headless/headless.h"
#include "screen/input.h"

TEST(PollInput, KeysAndButtons) {
    HeadlessBackend m;
    useBackend(&m);
    m.onInputRequest = [](bool) {};
    m.pushKey('a', 0x1E);
    m.mouseButtons = 1;
    EXPECT_EQ(pollInput(), 1);  // the button wins and the key is lost
    m.mouseButtons = 0;
    EXPECT_EQ(pollInput(), 0);
    m.pushKey('a', 0x1E);
    m.mouseButtons = 3;
    EXPECT_EQ(pollInput(), 'a');  // both buttons: the key
    m.mouseButtons = 4;
    EXPECT_EQ(pollInput(), 0);
    m.pushKey(0, 72);
    m.mouseButtons = 0;
    EXPECT_EQ(pollInput(), -72);
    m.pushKey(0, 133);
    EXPECT_EQ(pollInput(), -133);
    for (int i = 0; i < 20; ++i) m.pushKey('x', 0);
    EXPECT_EQ(m.keys.size(), 15u);  // the buffer drops keys past 15
    flushKeyboard();
    EXPECT_EQ(pollInput(), 0);
    m.mouseX = 7;
    uint64_t reads = m.mouseReads;
    waitForRelease();
    EXPECT_EQ(m.mouseReads, reads + 1);
    EXPECT_EQ(MouseState.x, 7);
}
