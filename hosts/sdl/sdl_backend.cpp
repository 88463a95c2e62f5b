#include "hosts/common/host_pacing.h"
#include "host/host_clock.h"
#include "hosts/sdl/sdl_backend.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

int16_t buttonBit(uint8_t sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 4;
    default: return 0;
    }
}

}  // namespace

// Builds with the leak checker (SFXED_SANITIZE): the D-Bus library that SDL
// starts keeps memory until the process ends, by design.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

SdlBackend::SdlBackend() {
    // Where the OPL2's writes go: the emulated chip on the audio device,
    // unless SFXED_OPL names a sink of another kind (a board), which the
    // emulator then stands beside, to play too or to take over.
    OplSinkChoice choice = desktopOplChoice(std::getenv("SFXED_OPL"), &soundWarning);
    desktopSound = std::make_unique<DesktopSound>(choice.emulator);
    if (!choice.emulated) {
        std::string error;
        std::unique_ptr<OplSink> made = makeOplSink(choice, &error);
        if (!made) {
            soundWarning = "sfxed: SFXED_OPL: " + error + "; using " + choice.emulator;
        } else {
            otherSink = std::make_unique<FallbackSink>(std::move(made), desktopSound.get(), choice.alsoEmulated);
            otherSink->onLost = [this](const std::string& reason) { sinkLost(reason); };
            soundWarning = "sfxed: playing on " + otherSink->describe();
        }
    }
    OplSink* sink = otherSink ? static_cast<OplSink*>(otherSink.get()) : static_cast<OplSink*>(desktopSound.get());
    opl.sink = sink;
    mixer.onChange = [this, sink] { sink->setGains(mixer.model().fmGain(0), mixer.model().fmGain(1)); };
    mixer.onChange();
}

SdlBackend::~SdlBackend() {
    otherSink.reset();
    desktopSound.reset();
    if (scaled) SDL_FreeSurface(scaled);
    if (window) SDL_DestroyWindow(window);
}

bool SdlBackend::openWindow(std::string* error) {
    // On X the picture goes to the server as a shared memory image. SDL
    // would otherwise put it through an OpenGL driver, whose start alone
    // takes over 100 ms where it renders in software.
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, kScreenWidth, kScreenHeight};
    int scale = windowScaleForDesktop(usable.w, usable.h);
    window = SDL_CreateWindow("sfxed", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kScreenWidth * scale,
                              kScreenHeight * scale, SDL_WINDOW_RESIZABLE);
    if (window == nullptr) {
        *error = SDL_GetError();
        return false;
    }
    SDL_SetWindowMinimumSize(window, kScreenWidth, kScreenHeight);
    measureWindow();
    if (windowSurface == nullptr || (windowSurface->format->BytesPerPixel != 4 && scaled == nullptr)) {
        *error = SDL_GetError();
        return false;
    }
    // The pointer over the screen is the program's own arrow; over the
    // border the desktop's own shows.
    SDL_ShowCursor(SDL_DISABLE);
    SDL_StartTextInput();
    SDL_GetMouseState(&mouseWindowX, &mouseWindowY);
    // The title says which chip plays from the start, not from the first
    // refresh (which a run shorter than a frame may never reach).
    showTitle();
    return true;
}

void SdlBackend::openSound(std::vector<std::string>* warnings) {
    soundOpened = true;
    if (!soundWarning.empty()) warnings->push_back(soundWarning);
    // A sink of another kind plays the writes: the audio device stays shut,
    // unless the emulator is to play too.
    if (!otherSink || otherSink->emulatorPlays()) desktopSound->open(warnings);
}

void SdlBackend::checkSink() {
    if (otherSink) otherSink->check();
}

void SdlBackend::sinkLost(const std::string& reason) {
    // The emulator has the chip's state by now; the program goes on with it.
    std::fprintf(stderr, "sfxed: %s is lost (%s); playing on %s\n", otherSink->primarySink().describe().c_str(),
                 reason.c_str(), desktopSound->describe().c_str());
    showTitle();
    if (!soundOpened) return;  // it opens with the first picture
    std::vector<std::string> warnings;
    desktopSound->open(&warnings);
    for (const auto& line : warnings) std::fprintf(stderr, "%s\n", line.c_str());
}

void SdlBackend::openSoundAfterFirstFrame() {
    // Probing for a sound device can take a tenth of a second where there
    // is none; the window shows its picture first.
    if (soundOpened) return;
    std::vector<std::string> warnings;
    openSound(&warnings);
    for (const auto& line : warnings) std::fprintf(stderr, "%s\n", line.c_str());
}

void SdlBackend::finish() {
    if (window) SDL_HideWindow(window);
    opl.sink->finish();
}

// ------------------------------------------------------------------ clock

int64_t SdlBackend::clockNowMs() const { return localTimeOfDayMs(); }

int64_t SdlBackend::readClockMs() {
    auto now = std::chrono::steady_clock::now();
    // A loop that waits for the time to move on must not keep a core busy.
    if (now - lastTimeRead < kQuickTimeReads) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    lastTimeRead = std::chrono::steady_clock::now();
    checkSink();
    // The screen keeps up while the program waits this way, and the pointer
    // moves as the mouse does (the driver's interrupt moved it on the PC):
    // once a frame the window system's events are taken, which changes
    // nothing the program reads until it reads the mouse.
    if (SDL_GetTicks64() - lastRefreshMs >= kFrameMs) takeEvents(true);
    refreshWindow();
    desktopSound->letGoWhileResting();
    return clockNowMs();
}

void SdlBackend::showConsoleLine(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

// ---------------------------------------------------------------- display

void SdlBackend::measureWindow() {
    windowStale = true;
    SDL_GetWindowSize(window, &windowWidth, &windowHeight);
    windowSurface = SDL_GetWindowSurface(window);
    if (windowSurface == nullptr) return;
    drawableWidth = windowSurface->w;
    drawableHeight = windowSurface->h;
    ScreenLayout next = layoutInWindow(drawableWidth, drawableHeight);
    SDL_PixelFormat* format = windowSurface->format;
    if (format->BytesPerPixel == 4) {
        if (scaled) SDL_FreeSurface(scaled);
        scaled = nullptr;
    } else if (scaled == nullptr || next.scale != layout.scale) {
        if (scaled) SDL_FreeSurface(scaled);
        scaled = SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth * next.scale, kScreenHeight * next.scale, 32,
                                                SDL_PIXELFORMAT_ARGB8888);
        if (scaled == nullptr) return;
        SDL_SetSurfaceBlendMode(scaled, SDL_BLENDMODE_NONE);
    }
    if (scaled) format = scaled->format;
    for (int i = 0; i < 16; ++i)
        colours[i] = SDL_MapRGB(format, kVgaPalette[i][0], kVgaPalette[i][1], kVgaPalette[i][2]);
    layout = next;
}

void SdlBackend::keepWindowAtLeastTheScreen() {
    // Without a window manager nothing holds the window to its minimum
    // size, and a smaller one would cut the menu bar off.
    if (windowWidth >= kScreenWidth && windowHeight >= kScreenHeight) return;
    SDL_SetWindowSize(window, std::max(windowWidth, kScreenWidth), std::max(windowHeight, kScreenHeight));
}

SdlBackend::DrawablePoint SdlBackend::inPixels(int windowX, int windowY) const {
    return {windowWidth > 0 ? windowX * drawableWidth / windowWidth : windowX,
            windowHeight > 0 ? windowY * drawableHeight / windowHeight : windowY};
}

bool SdlBackend::onScreen(int windowX, int windowY) const {
    DrawablePoint p = inPixels(windowX, windowY);
    return windowPointOnScreen(layout, p.x, p.y);
}

ScreenPosition SdlBackend::toScreen(int windowX, int windowY) const {
    DrawablePoint p = inPixels(windowX, windowY);
    return windowPointToScreen(layout, p.x, p.y);
}

void SdlBackend::scaleArea(const ScreenArea& area, SDL_Surface* target, int originX, int originY) {
    // Into the target with the screen's corner at (originX, originY), cut
    // at the target's edges.
    const int s = layout.scale;
    const int left = std::max(originX + area.left * s, 0);
    const int right = std::min(originX + (area.right + 1) * s, target->w);  // one past
    if (left >= right) return;
    for (int y = area.top; y <= area.bottom; ++y) {
        const uint32_t* from = &shown.pixels()[static_cast<size_t>(y) * kScreenWidth];
        int firstLine = originY + y * s;
        uint8_t* first = nullptr;
        for (int k = 0; k < s; ++k) {
            int ty = firstLine + k;
            if (ty < 0 || ty >= target->h) continue;
            auto* line = static_cast<uint8_t*>(target->pixels) + static_cast<size_t>(ty) * target->pitch;
            if (first != nullptr) {
                std::memcpy(line + static_cast<size_t>(left) * 4, first + static_cast<size_t>(left) * 4,
                            static_cast<size_t>(right - left) * 4);
                continue;
            }
            auto* to = reinterpret_cast<uint32_t*>(line);
            int tx = originX + area.left * s;
            for (int x = area.left; x <= area.right; ++x)
                for (int c = 0; c < s; ++c, ++tx)
                    if (tx >= left && tx < right) to[tx] = from[x];
            first = line;
        }
    }
}

void SdlBackend::drawBorder() {
    // The window around the screen, black.
    const SDL_Rect screen{layout.x, layout.y, layout.width(), layout.height()};
    const SDL_Rect border[4] = {
        {0, 0, drawableWidth, screen.y},
        {0, screen.y + screen.h, drawableWidth, drawableHeight - screen.y - screen.h},
        {0, screen.y, screen.x, screen.h},
        {screen.x + screen.w, screen.y, drawableWidth - screen.x - screen.w, screen.h},
    };
    for (const SDL_Rect& r : border)
        if (r.w > 0 && r.h > 0) SDL_FillRect(windowSurface, &r, SDL_MapRGB(windowSurface->format, 0, 0, 0));
}

void SdlBackend::showTitle() {
    if (window == nullptr) return;
    std::string title = bankName.empty() ? "sfxed" : "sfxed - " + bankName;
    // Which chip plays, when it is not the emulator alone.
    if (otherSink && otherSink->primaryPlays()) title += " - playing on " + otherSink->describe();
    if (title != shownTitle) {
        SDL_SetWindowTitle(window, title.c_str());
        shownTitle = title;
    }
}

void SdlBackend::refreshWindow() {
    if (window == nullptr) return;
    uint64_t now = SDL_GetTicks64();
    if (now - lastRefreshMs < kFrameMs) return;
    lastRefreshMs = now;

    showTitle();

    // The desktop's pointer shows where the program's arrow does not: over
    // the border.
    bool overScreen = mouseInWindow && onScreen(mouseWindowX, mouseWindowY);
    if (cursorShown == overScreen) {
        cursorShown = !overScreen;
        SDL_ShowCursor(cursorShown ? SDL_ENABLE : SDL_DISABLE);
    }

    if (!programActive() && !windowStale && !pointerMoved) return;
    if (windowSurface == nullptr) measureWindow();
    if (windowSurface == nullptr) return;
    activitySeen = activity();
    pointerMoved = false;

    bool pointer = pointerVisible() && overScreen;
    ScreenPosition at = toScreen(mouseWindowX, mouseWindowY);
    ScreenArea areas[ShownPicture::kMaxAreas];
    bool full = false;
    int count = shown.update(screen.data(), mode, pointer, at, windowStale, colours, areas, &full);
    if (count == 0) return;

    const int s = layout.scale;
    SDL_Rect rects[3];
    if (full) drawBorder();
    if (SDL_MUSTLOCK(windowSurface)) SDL_LockSurface(windowSurface);
    for (int i = 0; i < count; ++i) {
        const ScreenArea& area = areas[i];
        SDL_Rect from{area.left * s, area.top * s, (area.right - area.left + 1) * s, (area.bottom - area.top + 1) * s};
        rects[i] = {layout.x + from.x, layout.y + from.y, from.w, from.h};
        if (scaled) {
            scaleArea(area, scaled, 0, 0);
            SDL_Rect to = rects[i];
            SDL_BlitSurface(scaled, &from, windowSurface, &to);  // clips to the window
        } else {
            scaleArea(area, windowSurface, layout.x, layout.y);
        }
        const SDL_Rect whole{0, 0, drawableWidth, drawableHeight}, asked = rects[i];
        if (!SDL_IntersectRect(&asked, &whole, &rects[i])) rects[i] = {0, 0, 0, 0};
    }
    if (SDL_MUSTLOCK(windowSurface)) SDL_UnlockSurface(windowSurface);
    windowStale = false;

    int failed = full ? SDL_UpdateWindowSurface(window) : SDL_UpdateWindowSurfaceRects(window, rects, count);
    if (failed != 0) {
        // The window changed under the picture: all of it again, next time.
        windowSurface = nullptr;
        windowStale = true;
        return;
    }
    if (onFramePresented) onFramePresented();
    openSoundAfterFirstFrame();
}

// ------------------------------------------------------------------ events

bool SdlBackend::takeEvents(bool pump) {
    if (pump) {
        SDL_PumpEvents();
        ++pumps;
    }
    bool any = false;
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
        // A key typed after a press that no read has reported waits until
        // one has: the poll that reports the press would lose it.
        bool key = event.type == SDL_KEYDOWN || event.type == SDL_TEXTINPUT;
        if (key && presses.pressWaiting()) break;
        SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        handleEvent(event);
        any = true;
    }
    return any;
}

bool SdlBackend::waitForEvent() {
    int timeout = idleWaitMs(SDL_GetTicks64(), lastEventMs, lastRefreshMs, programActive() || pointerMoved);
    desktopSound->letGoWhileResting();
    SDL_Event event;
    if (!SDL_WaitEventTimeout(&event, timeout)) return false;
    handleEvent(event);
    return true;
}

void SdlBackend::handleEvent(const SDL_Event& event) {
    lastEventMs = SDL_GetTicks64();
    switch (event.type) {
    case SDL_QUIT: closeRequested = true; break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: closeRequested = true; break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            measureWindow();
            keepWindowAtLeastTheScreen();
            break;
        case SDL_WINDOWEVENT_EXPOSED: windowStale = true; break;
        case SDL_WINDOWEVENT_ENTER: mouseInWindow = true; break;
        case SDL_WINDOWEVENT_LEAVE:
            mouseInWindow = false;
            pointerMoved = true;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Buttons held when the focus goes are let go.
            presses.letGoAll();
            borderButtons = 0;
            break;
        default: break;
        }
        break;
    case SDL_MOUSEMOTION:
        mouseWindowX = event.motion.x;
        mouseWindowY = event.motion.y;
        mouseInWindow = true;
        pointerMoved = true;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: handleButton(event.button); break;
    case SDL_KEYDOWN: handleKeyDown(event.key); break;
    case SDL_TEXTINPUT:
        if (textBelongsToKey)
            for (PcKey key : mapTextInput(event.text.text, lastScanCode)) typeKey(key);
        break;
    default: break;
    }
}

void SdlBackend::handleButton(const SDL_MouseButtonEvent& button) {
    int16_t bit = buttonBit(button.button);
    if (bit == 0) return;
    mouseWindowX = button.x;
    mouseWindowY = button.y;
    pointerMoved = true;
    if (button.type == SDL_MOUSEBUTTONUP) {
        // A press on the border was never reported, and so is its release.
        if (borderButtons & bit)
            borderButtons = static_cast<int16_t>(borderButtons & ~bit);
        else
            presses.release(bit);
        return;
    }
    // The border is not the screen: a press there is the desktop's, not
    // the program's. A press on the screen that moves out onto the border
    // is reported until its release, at the nearest edge pixel.
    if (!onScreen(button.x, button.y)) {
        borderButtons = static_cast<int16_t>(borderButtons | bit);
        return;
    }
    presses.press(bit, button.x, button.y);
}

void SdlBackend::handleKeyDown(const SDL_KeyboardEvent& key) {
    PcKey pc{0, 0};
    switch (mapKeyDown(key.keysym.scancode, key.keysym.sym, key.keysym.mod, &pc)) {
    case KeyDownResult::key:
        typeKey(pc);
        textBelongsToKey = false;
        break;
    case KeyDownResult::text:
        textBelongsToKey = true;
        lastScanCode = pcScanCode(key.keysym.scancode);
        break;
    case KeyDownResult::nothing: textBelongsToKey = false; break;
    case KeyDownResult::modifier: break;
    }
}

void SdlBackend::typeKey(PcKey key) {
    // Into the PC's buffer, which drops it when full.
    keys.push(key);
}

void SdlBackend::endIfClosed() {
    // Closing the window ends the program as Esc does in the main loop.
    if (closeRequested) dosExit(0);
}

// ------------------------------------------------------------------ input

void SdlBackend::updateMouse() {
    keyboardReadsInARow = 0;
    checkSink();
    // One look at the window system a poll: the keyboard read before this
    // one has made it.
    bool news = takeEvents(!pumpedForPoll);
    pumpedForPoll = false;
    refreshWindow();
    if (!news && !presses.pressWaiting()) news = waitForEvent();
    endIfClosed();
    // The program acts on what it reads.
    if (news || presses.pressWaiting()) noteActivity();
    // A press let go again before this read is reported where it was made;
    // a held button where the pointer is now.
    ButtonPresses::Report report = presses.read();
    ScreenPosition at =
        report.atPress ? toScreen(presses.pressX, presses.pressY) : toScreen(mouseWindowX, mouseWindowY);
    mouseButtons = report.buttons;
    mouseX = at.x;
    mouseY = at.y;
}

void SdlBackend::updateKeyboard() {
    bool news = takeEvents(true);
    pumpedForPoll = true;
    refreshWindow();
    // The program's polls read the keyboard and then the mouse, and the
    // mouse read waits; a loop of keyboard reads alone waits here.
    if (!news && keys.empty() && !presses.pressWaiting() && ++keyboardReadsInARow > 1) waitForEvent();
    endIfClosed();
}
