#include <gtest/gtest.h>

#include <vector>

#include "hosts/common/shown_picture.h"
#include "machine/platform.h"

TEST(ShownPicture, ImageShowsThePaletteAndThePointerCutAtTheEdge) {
    std::vector<uint8_t> indices(kScreenWidth * kScreenHeight);
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint8_t>(i % 16);
    uint32_t colours[16];
    paletteArgb(colours);
    EXPECT_EQ(colours[1], 0xFF0000AAu);   // blue
    EXPECT_EQ(colours[6], 0xFFAA5500u);   // brown
    EXPECT_EQ(colours[14], 0xFFFFFF55u);  // yellow
    auto compose = [&](bool pointer, int x, int y) {
        std::vector<uint32_t> image(indices.size());
        composeScreenRows(indices.data(), colours, pointer, x, y, 0, kScreenHeight - 1, image.data());
        return image;
    };
    std::vector<uint32_t> plain = compose(false, 0, 0);
    EXPECT_EQ(plain[17], colours[1]);

    // Only the tip of a pointer at the bottom right corner is on the screen.
    std::vector<uint32_t> withPointer = compose(true, 639, 479);
    size_t changed = 0;
    for (size_t i = 0; i < plain.size(); ++i) changed += plain[i] != withPointer[i];
    EXPECT_EQ(withPointer[479 * 640 + 639], colours[0]);
    EXPECT_LE(changed, 1u);

    // In the open, the arrow has a black outline and a white inside.
    withPointer = compose(true, 100, 100);
    EXPECT_EQ(withPointer[100 * 640 + 100], colours[0]);
    EXPECT_EQ(withPointer[105 * 640 + 101], colours[15]);
    EXPECT_EQ(withPointer[100 * 640 + 101], plain[100 * 640 + 101]);  // beside the tip: see-through

    // A band of rows leaves the others alone, the pointer's part in it too.
    std::vector<uint32_t> band(indices.size(), 0x12345678u);
    composeScreenRows(indices.data(), colours, true, 100, 100, 105, 106, band.data());
    EXPECT_EQ(band[104 * 640 + 101], 0x12345678u);
    EXPECT_EQ(band[105 * 640 + 101], colours[15]);
    EXPECT_EQ(band[106 * 640 + 300], plain[106 * 640 + 300]);
    EXPECT_EQ(band[107 * 640 + 101], 0x12345678u);
}

TEST(ShownPicture, ChangedAreasThatOverlapOrTouchAreJoined) {
    EXPECT_EQ(pointerArea({100, 200}), (ScreenArea{100, 200, 111, 218}));
    EXPECT_EQ(pointerArea({635, 470}), (ScreenArea{635, 470, 639, 479}));  // cut at the edge

    struct Case {
        std::vector<ScreenArea> in, out;
    };
    const Case cases[] = {
        {{}, {}},
        {{{0, 0, 9, 9}, {20, 20, 29, 29}}, {{0, 0, 9, 9}, {20, 20, 29, 29}}},  // apart: both stay
        {{{0, 0, 9, 9}, {5, 5, 14, 14}}, {{0, 0, 14, 14}}},                    // overlapping
        {{{0, 0, 9, 9}, {10, 0, 19, 9}}, {{0, 0, 19, 9}}},                     // touching
        {{{0, 0, 9, 9}, {10, 10, 19, 19}}, {{0, 0, 19, 19}}},                  // corner to corner
        // The pointer's old and new places inside a changed band of rows,
        // and one more that the joined box then reaches.
        {{{0, 100, 639, 120}, {50, 110, 61, 128}, {300, 129, 311, 147}}, {{0, 100, 639, 147}}},
    };
    for (const auto& c : cases) {
        std::vector<ScreenArea> areas = c.in;
        areas.resize(areas.size() + 1);
        int n = mergeScreenAreas(areas.data(), static_cast<int>(c.in.size()));
        areas.resize(static_cast<size_t>(n));
        EXPECT_EQ(areas, c.out) << c.in.size();
    }
}

// What a host puts on show again: nothing while nothing changed, the band of
// rows the program drew in, the pointer's old and new places, and all of it
// when the host lost its picture or the mode changed; the picture always
// equals the screen composed afresh.
TEST(ShownPicture, OnlyWhatChangedIsShownAgain) {
    uint32_t colours[16];
    paletteArgb(colours);
    std::vector<uint8_t> screen(kScreenWidth * kScreenHeight, 8);
    ShownPicture shown;
    ScreenArea areas[ShownPicture::kMaxAreas];
    bool whole = false;
    const DisplayMode graphics = DisplayMode::graphics640x480x16;
    auto update = [&](bool pointer, ScreenPosition at, bool lost = false,
                      DisplayMode mode = DisplayMode::graphics640x480x16) {
        int n = shown.update(screen.data(), mode, pointer, at, lost, colours, areas, &whole);
        return std::vector<ScreenArea>(areas, areas + n);
    };
    auto expectPicture = [&](bool pointer, ScreenPosition at) {
        std::vector<uint32_t> fresh(screen.size());
        composeScreenRows(screen.data(), colours, pointer, at.x, at.y, 0, kScreenHeight - 1, fresh.data());
        EXPECT_TRUE(std::equal(fresh.begin(), fresh.end(), shown.pixels()));
    };
    const ScreenArea all{0, 0, kScreenWidth - 1, kScreenHeight - 1};

    // The first picture in graphics mode is the whole screen.
    EXPECT_EQ(update(true, {100, 100}), std::vector<ScreenArea>{all});
    EXPECT_TRUE(whole);
    expectPicture(true, {100, 100});
    EXPECT_TRUE(update(true, {100, 100}).empty());
    EXPECT_FALSE(whole);

    // The program draws in rows 300 to 310: that band, and nothing else.
    for (int y = 300; y <= 310; ++y) screen[y * kScreenWidth + 7] = 14;
    EXPECT_EQ(update(true, {100, 100}), (std::vector<ScreenArea>{{0, 300, kScreenWidth - 1, 310}}));
    expectPicture(true, {100, 100});

    // The pointer moves: where it was and where it is.
    EXPECT_EQ(update(true, {400, 50}), (std::vector<ScreenArea>{{100, 100, 111, 118}, {400, 50, 411, 68}}));
    expectPicture(true, {400, 50});
    // Hidden: where it was.
    EXPECT_EQ(update(false, {400, 50}), (std::vector<ScreenArea>{{400, 50, 411, 68}}));
    expectPicture(false, {400, 50});

    // A host that lost its picture, and a change of mode, show all of it.
    EXPECT_EQ(update(false, {400, 50}, true), std::vector<ScreenArea>{all});
    EXPECT_TRUE(whole);
    EXPECT_EQ(update(false, {400, 50}, false, DisplayMode::text80), std::vector<ScreenArea>{all});
    EXPECT_EQ(shown.pixels()[12345], colours[0]);  // the text mode shows black
    EXPECT_EQ(update(true, {1, 1}, false, graphics), std::vector<ScreenArea>{all});
    expectPicture(true, {1, 1});
}
