// A modal box (the dialog box, the file chooser, the Save As box) run on a
// fresh headless machine, driven by a script.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What the run left: the screens of the "shot" lines and the screen before
// and after.
struct BoxRun {
    bool finished = false;  // the box returned before the script ran out
    std::vector<std::vector<uint8_t>> shots;
    std::vector<uint8_t> before, after;
    int hideLevel = 0;
};

// Opens the box over a patterned screen (something for the box to put back)
// with the pointer hidden, as the main loop opens it, on a headless machine
// of its own whose drive is on the directory of the drive in use (".",
// when no machine is in use). The machine in use before is in use again
// afterwards.
BoxRun runBox(const std::string& script, const std::function<void()>& box);
