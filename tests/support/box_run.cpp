#include "support/box_run.h"

#include <gtest/gtest.h>

#include "hosts/headless/headless.h"
#include "hosts/headless/script.h"
#include "screen/graphics.h"

BoxRun runBox(const std::string& text, const std::function<void()>& box) {
    BoxRun r;
    Script script;
    std::string error;
    EXPECT_TRUE(parseScript(text, &script, &error)) << error;
    PlatformBackend* before = currentBackend();
    HeadlessBackend m;
    m.useDirectory(before != nullptr ? before->drive().root() : ".");
    useBackend(&m);
    enterGraphicsMode();
    for (int i = 0; i < kScreenWidth * kScreenHeight; ++i) m.screen[i] = static_cast<uint8_t>((i / 7 + i / 640) % 16);
    r.before = m.screen;
    m.hideLevel = 1;  // boxes are opened with the pointer hidden
    ScriptPlayer player(m, script);
    player.onShot = [&](const std::string&) { r.shots.push_back(m.screen); };
    m.onInputRequest = [&](bool k) { player.step(k); };
    try {
        box();
        r.finished = true;
    } catch (const PowerOff&) {}
    r.after = m.screen;
    r.hideLevel = m.hideLevel;
    useBackend(before);
    return r;
}
