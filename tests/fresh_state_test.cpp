// The tests' one reset point puts every module back, whatever a test left.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/startup.h"
#include "files/file_chooser.h"
#include "machine/backend.h"
#include "dos/dosfs.h"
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
    dir.write("C.SFX", "x\r\n");
    HeadlessBackend m;
    useBackend(&m);
    initEffectTable();
    currentEffect = 9;
    currentFileName = "A.SFX";
    unscrambleNoticeTexts();
    fillChannelRegisterMap();
    MouseState = {5, 6, 1};
    lastPoint = {7, 8};
    dosfsSetRoot(dir.path());
    const int16_t reading = dosOpenForReading("A.SFX");
    ASSERT_GE(reading, 0);
    const int16_t writing = dosCreate("B.SFX");
    ASSERT_GE(writing, 0);
    uint8_t area[43];
    dosSetDiskTransferArea(area);
    ASSERT_FALSE(dosFindFirst("*.SFX", 0));
    EXPECT_EQ(dosOpenForReading("NONE.SFX"), -1);

    resetGlobalState();

    EXPECT_EQ(currentBackend(), nullptr);
    for (const EffectRecord& r : EffectTable) EXPECT_EQ(r, EffectRecord{});
    EXPECT_EQ(currentEffect, 0);
    EXPECT_EQ(currentFileName, "");
    for (const std::string& t : noticeTexts) EXPECT_EQ(t, "");
    for (const std::string& row : ChannelRegisterMap) EXPECT_EQ(row, "");
    EXPECT_EQ(MouseState.x, 0);
    EXPECT_EQ(MouseState.buttons, 0);
    EXPECT_EQ(lastPoint.x, 0);
    EXPECT_EQ(lastPoint.y, 0);
    EXPECT_EQ(dosfsRoot(), ".");
    EXPECT_EQ(dosLastError(), "");
    EXPECT_FALSE(dosClose(reading));  // the handles are closed
    EXPECT_FALSE(dosClose(writing));
    EXPECT_TRUE(dosFindNext());  // the search that had C.SFX to come is over
    // The file being written is dropped: only the two files are left.
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 2u);
}
