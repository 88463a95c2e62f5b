// The desktop machine: the PC with its screen in an SDL2 window, the mouse
// and the keyboard of the desktop feeding its mouse driver and keyboard
// buffer, and its OPL2's writes going to an emulated chip on the audio
// device, or to the sink SFXED_OPL names (a board on a serial port).
#pragma once

#include <SDL.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hosts/common/button_presses.h"
#include "machine/pc.h"
#include "hosts/sdl/sdl_keys.h"
#include "hosts/sdl/sdl_screen.h"
#include "hosts/sdl/sdl_sound.h"
#include "opl/fallback_sink.h"

class SdlBackend : public PcMachine {
public:
    SdlBackend();
    ~SdlBackend() override;

    // Opens the window (SDL's video must be on). False, with *error set,
    // when there is none to be had.
    bool openWindow(std::string* error);
    // Opens the sound now, not after the first frame; the lines it has to
    // say about it go to *warnings (otherwise to stderr, when it opens).
    void openSound(std::vector<std::string>* warnings);
    // The end of the program: the window goes, and the sound plays to the
    // end of the last writes (Quit's silencing writes).
    void finish();

    // Called after every frame put on the window (benchmarks).
    std::function<void()> onFramePresented;
    DesktopSound* sound() { return desktopSound.get(); }
    // The sink SFXED_OPL named, with the emulator beside it; nullptr when
    // the emulator plays alone.
    FallbackSink* otherSinks() { return otherSink.get(); }
    // How often the desktop's events have been pumped (tests).
    uint64_t eventPumps() const { return pumps; }
    SDL_Window* sdlWindow() { return window; }

private:
    // PcMachine's host side.
    int64_t readClockMs() override;
    int64_t clockNowMs() const override;
    void updateMouse() override;
    void updateKeyboard() override;
    void beforeKeyboardFlush() override { takeEvents(true); }
    void showConsoleLine(const std::string& text) override;
    void showBankName(const std::string& name) override { bankName = name; }

    // Takes the events that are in the desktop's queue, looking at the
    // window system first when pump is set; true when there were any.
    bool takeEvents(bool pump);
    bool waitForEvent();
    void handleEvent(const SDL_Event& event);
    void handleButton(const SDL_MouseButtonEvent& button);
    void handleKeyDown(const SDL_KeyboardEvent& key);
    void typeKey(PcKey key);
    void measureWindow();
    void keepWindowAtLeastTheScreen();
    // A point in window units, in drawable pixels (they differ on a
    // high-resolution display).
    struct DrawablePoint {
        int x, y;
    };
    DrawablePoint inPixels(int windowX, int windowY) const;
    bool onScreen(int windowX, int windowY) const;
    ScreenPosition toScreen(int windowX, int windowY) const;
    // Puts the screen on the window when it changed, at most once a frame:
    // what changed, or all of it after a resize.
    void refreshWindow();
    // The title: the bank's name, and the chip that plays when it is not
    // the emulator alone.
    void showTitle();
    void drawBorder();
    void scaleArea(const ScreenArea& area, SDL_Surface* target, int originX, int originY);
    void openSoundAfterFirstFrame();
    void endIfClosed();

    SDL_Window* window = nullptr;
    SDL_Surface* windowSurface = nullptr;  // the window's, valid until it is resized
    // The picture is scaled straight into the window's surface where that
    // has 32-bit pixels; only a window of another depth needs this picture
    // at the window's scale, blitted.
    SDL_Surface* scaled = nullptr;
    uint32_t colours[16] = {};  // the palette in the pixel format scaled into
    std::unique_ptr<DesktopSound> desktopSound;
    // The sink SFXED_OPL names when it is no emulator (with the emulator
    // beside it), and what there is to say about the choice.
    std::unique_ptr<FallbackSink> otherSink;
    std::string soundWarning;
    // Whether the other sink has been lost: then a line, and the emulator
    // plays.
    void checkSink();
    void sinkLost(const std::string& reason);

    // What the window shows now, at scale 1.
    ShownPicture shown;
    bool windowStale = true;
    uint64_t lastRefreshMs = 0;
    std::string bankName;  // what the title names
    std::string shownTitle;

    // The window's size in its own units and in pixels, and the screen in it.
    // They differ on a high-resolution display.
    int windowWidth = 0, windowHeight = 0;
    int drawableWidth = 0, drawableHeight = 0;
    ScreenLayout layout{1, 0, 0};

    // The mouse as the desktop reports it, in window units, and whether it
    // is over the window.
    int mouseWindowX = 0, mouseWindowY = 0;
    bool mouseInWindow = true;
    // The buttons the program is told of: those pressed on the screen, in
    // window units (button_presses.h). A press on the border is not
    // reported, nor its release.
    ButtonPresses presses;
    int16_t borderButtons = 0;
    bool cursorShown = false;  // the desktop's own pointer

    // Whether the text input that follows belongs to the last key pressed.
    bool textBelongsToKey = false;
    uint8_t lastScanCode = 0;

    uint64_t lastEventMs = 0;
    // Whether the program may have drawn since the screen was last looked
    // at: it has called the machine for anything but a read of the mouse or
    // the keyboard, or a read has brought it something new (both count in
    // activity()). A program that only polls and is given nothing does not
    // change the screen, and then the screen is not looked at.
    bool programActive() const { return activity() != activitySeen; }
    uint64_t activitySeen = ~uint64_t{0};
    bool pointerMoved = false;
    int keyboardReadsInARow = 0;
    // The keyboard read of a poll has just looked at the window system; the
    // mouse read that follows takes what that brought.
    bool pumpedForPoll = false;
    uint64_t pumps = 0;
    bool soundOpened = false;

    bool closeRequested = false;
    std::chrono::steady_clock::time_point lastTimeRead{};
};
