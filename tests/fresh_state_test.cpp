// The tests' one reset point puts every module back, whatever a test left.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/startup.h"
#include "files/file_chooser.h"
#include "machine/backend.h"
#include "dos/dos_drive.h"
#include "hosts/headless/headless.h"
#include "screen/graphics.h"
#include "screen/input.h"
#include "sound/chip.h"
#include "sound/effect_table.h"
#include "support/fresh_state.h"
#include "support/test_support.h"

TEST(FreshState, PutsEveryModuleBack) {
    ScratchDir dir;
    dir.write("A.SFX", "x\r\n");
    HeadlessBackend m;
    useBackend(&m);
    useCommandTail("BOOM");
    initEffectTable();
    currentEffect = 9;
    currentFileName = "A.SFX";
    unscrambleNoticeTexts();
    fillChannelRegisterMap();
    MouseState = {5, 6, 1};
    lastPoint = {7, 8};

    resetGlobalState();

    EXPECT_EQ(currentBackend(), nullptr);
    EXPECT_EQ(dosCommandTail(), "");
    for (const EffectRecord& r : EffectTable) EXPECT_EQ(r, EffectRecord{});
    EXPECT_EQ(currentEffect, 0);
    EXPECT_EQ(currentFileName, "");
    for (const std::string& t : noticeTexts) EXPECT_EQ(t, "");
    for (const std::string& row : ChannelRegisterMap) EXPECT_EQ(row, "");
    EXPECT_EQ(MouseState.x, 0);
    EXPECT_EQ(MouseState.buttons, 0);
    EXPECT_EQ(lastPoint.x, 0);
    EXPECT_EQ(lastPoint.y, 0);
}

// The DOS drive is the machine's: a machine started again in a directory
// has a fresh drive, with nothing open, no search and no error of the one
// before, whose file being written is dropped.
TEST(FreshState, AMachineStartedAgainHasAFreshDrive) {
    ScratchDir dir;
    dir.write("A.SFX", "x\r\n");
    dir.write("C.SFX", "x\r\n");
    HeadlessBackend m;
    useBackend(&m);
    m.useDirectory(dir.path());
    const int16_t reading = dosOpenForReading("A.SFX");
    ASSERT_GE(reading, 0);
    const int16_t writing = dosCreate("B.SFX");
    ASSERT_GE(writing, 0);
    uint8_t area[43];
    dosSetDiskTransferArea(area);
    ASSERT_FALSE(dosFindFirst("*.SFX", 0));
    EXPECT_EQ(dosOpenForReading("NONE.SFX"), -1);

    m.useDirectory(dir.path());

    EXPECT_EQ(m.drive().root(), dir.path());
    EXPECT_EQ(dosLastError(), "");
    EXPECT_FALSE(dosClose(reading));  // the handles are closed
    EXPECT_FALSE(dosClose(writing));
    EXPECT_TRUE(dosFindNext());  // the search that had C.SFX to come is over
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 2u);
}
