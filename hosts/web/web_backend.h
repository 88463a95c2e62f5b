// The web machine: the PC with its screen on the page's canvas, the page's
// pointer and keyboard feeding its mouse driver and keyboard buffer, its
// OPL2's writes going to the emulated chip in the page's audio worklet, and
// the current directory in the browser's lasting storage. The program runs
// on the page's own thread and gives the browser its turn whenever it waits
// for input or for the time to move on (web_host.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "hosts/common/button_presses.h"
#include "machine/pc.h"
#include "hosts/common/shown_picture.h"
#include "hosts/common/pc_keys.h"
#include "hosts/web/web_host.h"

class WebBackend : public PcMachine {
public:
    WebBackend();

    // The pointer starts where the start click was.
    void placePointer(int x, int y);
    // The chip's writes not yet handed to the worklet go there now.
    void flushChipWrites();
    // The loaded bank's name, as the editor last gave it ("" for none).
    const std::string& bankName() const { return shownBankName; }
    // The drive is the browser's storage: a save is done once the drive is
    // copied there.
    void useDirectory(const std::string& hostDirectory) override;
    // The page's undo and sound tools hand the editor a bank.
    bool offeredBank(EffectRecord* table) override;

private:
    // PcMachine's host side.
    int64_t readClockMs() override;
    int64_t clockNowMs() const override;
    void updateMouse() override;
    void updateKeyboard() override;
    void beforeKeyboardFlush() override { takeEvents(); }
    void showConsoleLine(const std::string& text) override;
    void showBankName(const std::string& name) override {
        shownBankName = name;
        sfxHostBankName(name.c_str());
    }

    bool takeEvents();
    bool waitForEvent();
    void handleEvent(const WebEvent& event);
    void handleKeyDown(const WebEvent& event);
    // Puts the screen on the canvas when it changed, at most once a frame.
    void refreshCanvas();
    uint64_t nowMs() const;

    ShownPicture shown;  // in RGBA bytes, as the canvas takes them
    uint32_t colours[16] = {};
    bool canvasStale = true;
    uint64_t lastRefreshMs = 0;
    std::string shownBankName;

    // The pointer as the page reports it.
    int pointerX = 0, pointerY = 0;
    // The buttons, in screen pixels (button_presses.h), and a key that came
    // after a press no read has seen: it waits until one has.
    ButtonPresses presses;
    WebEvent heldBackKey{};
    bool keyHeldBack = false;
    bool pointerMoved = false;
    int keyboardReadsInARow = 0;
    uint64_t lastEventMs = 0;
    // Whether the program may have drawn since the screen was last looked
    // at (as on the desktop).
    bool programActive() const { return activity() != activitySeen; }
    uint64_t activitySeen = ~uint64_t{0};

    // The chip plays in the page's audio worklet: the writes wait here,
    // as (register, value) pairs, until they are handed on.
    struct WorkletChip : OplSink {
        std::vector<uint8_t> pending;
        void write(OplWrite w) override {
            pending.push_back(w.reg);
            pending.push_back(w.value);
        }
        std::string describe() const override { return "the emulated chip of the page"; }
    } worklet;
    std::chrono::steady_clock::time_point lastTimeRead{};
};

// Runs the program on the machine with the drive (the browser's storage)
// as its current directory's host folder, and tells the page when it has
// ended; returns its exit status.
int runOnWeb(WebBackend& machine, const std::function<int()>& program);
