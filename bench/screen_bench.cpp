// Times of the drawing layer on the headless screen: the whole main screen
// with its panel, a full-screen flood fill, the winding fill of a maze,
// text, and saving and restoring the whole screen.
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "app/startup.h"
#include "editor/main_screen.h"
#include "editor/panel.h"
#include "hosts/headless/headless.h"
#include "screen/graphics.h"
#include "sound/effect_table.h"

namespace {

void timeIt(const char* what, int runs, const std::function<void()>& before, const std::function<void()>& body) {
    double total = 0;
    for (int i = 0; i < runs; ++i) {
        before();
        auto t0 = std::chrono::steady_clock::now();
        body();
        total += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    }
    std::printf("%-40s %10.1f us per run (%d runs)\n", what, total / runs, runs);
}

}  // namespace

int main() {
    HeadlessBackend machine;
    useBackend(&machine);
    enterGraphicsMode();
    unscrambleNoticeTexts();
    initEffectTable();
    auto clear = [] { enterGraphicsMode(); };
    auto nothing = [] {};

    timeIt("drawMainScreen + drawPanel", 200, clear, [] {
        drawMainScreen();
        drawPanel();
    });
    drawMainScreen();
    timeIt("drawPanel", 1000, nothing, [] { drawPanel(); });
    timeIt("floodFill of the empty screen", 200, clear, [] { floodFill(320, 240, 5); });
    auto maze = [] {
        enterGraphicsMode();
        for (int x = 1; x < kScreenWidth; x += 2) {
            if ((x / 2) % 2 == 0)
                drawLine(static_cast<int16_t>(x), 1, static_cast<int16_t>(x), kScreenHeight - 1, 3);
            else
                drawLine(static_cast<int16_t>(x), 0, static_cast<int16_t>(x), kScreenHeight - 2, 3);
        }
    };
    timeIt("floodFill of a 320-corridor maze", 100, maze, [] { floodFill(0, 0, 3); });
    timeIt("drawText of 80 characters", 2000, nothing, [] { drawText(0, 200, std::string(80, 'W'), 15); });
    std::vector<uint16_t> image(savedRectWords(kScreenWidth, kScreenHeight));
    timeIt("saveRect of the whole screen", 200, nothing,
           [&] { saveRect(0, 0, kScreenWidth - 1, kScreenHeight - 1, image.data(), image.size()); });
    timeIt("restoreRect (xor) of the whole screen", 200, nothing,
           [&] { restoreRect(0, 0, image.data(), RestoreMode::xorPixels); });
    std::printf("SavedRect of the whole screen: %zu words\n", image.size());
    useBackend(nullptr);
    return 0;
}
