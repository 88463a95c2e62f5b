#include <gtest/gtest.h>

#include <vector>

#include "machine/platform.h"
#include "hosts/sdl/sdl_screen.h"

TEST(SdlScreen, WindowScaleIsTheLargestWholeFactorThatFits) {
    struct Case {
        int w, h, scale;
    };
    const Case cases[] = {
        {640, 480, 1},   {800, 600, 1},   {600, 400, 1},  // never below 1
        {1280, 1024, 2}, {1920, 1080, 2}, {1919, 1440, 2},
        {1920, 1440, 3}, {2560, 1600, 3}, {3840, 2160, 3},  // never above 3
    };
    for (const auto& c : cases) EXPECT_EQ(windowScaleForDesktop(c.w, c.h), c.scale) << c.w << "x" << c.h;
}

TEST(SdlScreen, LayoutScalesByWholeFactorsAndCentres) {
    struct Case {
        int w, h;
        ScreenLayout layout;
    };
    const Case cases[] = {
        {640, 480, {1, 0, 0}},      {1280, 960, {2, 0, 0}},
        {1279, 960, {1, 319, 240}}, {1300, 1001, {2, 10, 20}},  // an odd surplus leaves the extra pixel right or below
        {1920, 1080, {2, 320, 60}},                             // the height limits the scale
        {700, 2000, {1, 30, 760}},                              // the width limits it
        {3000, 2000, {4, 220, 40}},                             // a large window scales on
        {600, 400, {1, -20, -40}},                              // smaller than the screen: centred, cut
    };
    for (const auto& c : cases) EXPECT_EQ(layoutInWindow(c.w, c.h), c.layout) << c.w << "x" << c.h;
}

TEST(SdlScreen, WindowPointsMapToScreenPixels) {
    struct Case {
        ScreenLayout layout;
        int px, py;
        ScreenPosition at;
    };
    const Case cases[] = {
        {{1, 0, 0}, 0, 0, {0, 0}},
        {{1, 0, 0}, 639, 479, {639, 479}},
        {{2, 320, 60}, 320, 60, {0, 0}},
        {{2, 320, 60}, 321, 61, {0, 0}},
        {{2, 320, 60}, 322, 63, {1, 1}},
        {{2, 320, 60}, 1599, 1019, {639, 479}},
        {{2, 320, 60}, 540, 370, {110, 155}},  // the middle of Play Fx
        {{3, 0, 0}, 1919, 1439, {639, 479}},
        {{3, 0, 0}, 5, 6, {1, 2}},
        // Points on the border give the nearest edge pixel.
        {{2, 320, 60}, 0, 0, {0, 0}},
        {{2, 320, 60}, 319, 59, {0, 0}},
        {{2, 320, 60}, 1919, 1079, {639, 479}},
        {{2, 320, 60}, 100, 500, {0, 220}},
        {{1, -20, -40}, 0, 0, {20, 40}},
        {{1, -20, -40}, -5, 1000, {15, 479}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(windowPointToScreen(c.layout, c.px, c.py), c.at)
            << "scale " << c.layout.scale << " at " << c.px << "," << c.py;
}
