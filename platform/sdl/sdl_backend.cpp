#include "platform/sdl/sdl_backend.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

namespace {

// The window is brought up to date at most this often (about 60 times a
// second).
constexpr uint64_t kFrameMs = 16;
// A read of the mouse or the keyboard that finds nothing new waits this
// long for the next event; an event ends the wait at once.
constexpr int kIdleWaitMs = 4;
// Reads of the time of day closer together than this are a waiting loop:
// each such read sleeps a millisecond first.
constexpr auto kQuickTimeReads = std::chrono::milliseconds(2);

int16_t buttonBit(uint8_t sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 4;
    default: return 0;
    }
}

}  // namespace

SdlBackend::SdlBackend()
    : screen(kScreenWidth * kScreenHeight, 0),
      shownScreen(kScreenWidth * kScreenHeight, 0),
      image(kScreenWidth * kScreenHeight, 0) {}

SdlBackend::~SdlBackend() {
    desktopSound.reset();
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
}

bool SdlBackend::openWindow(std::string* error) {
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
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    renderer = SDL_CreateRenderer(window, -1, 0);
    if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (renderer == nullptr) {
        *error = SDL_GetError();
        return false;
    }
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kScreenWidth,
                                kScreenHeight);
    if (texture == nullptr) {
        *error = SDL_GetError();
        return false;
    }
    // The pointer over the window is the program's own arrow.
    SDL_ShowCursor(SDL_DISABLE);
    SDL_StartTextInput();
    measureWindow();
    SDL_GetMouseState(&mouseWindowX, &mouseWindowY);
    return true;
}

void SdlBackend::openSound(std::vector<std::string>* warnings) {
    desktopSound = std::make_unique<DesktopSound>(warnings);
}

// ------------------------------------------------------------------ ports

void SdlBackend::portWrite(uint16_t port, uint8_t value) {
    if (desktopSound) desktopSound->portWrite(port, value);
}

uint8_t SdlBackend::portRead(uint16_t port) {
    if (desktopSound) return desktopSound->portRead(port);
    return port == kOplAddressPort ? 0x06 : 0xFF;
}

// -------------------------------------------------------------------- DOS

int32_t SdlBackend::timeOfDay() {
    auto now = std::chrono::steady_clock::now();
    // A loop that waits for the time to move on must not keep a core busy.
    if (now - lastTimeRead < kQuickTimeReads) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    lastTimeRead = std::chrono::steady_clock::now();
    // The screen keeps up while the program waits this way.
    refreshWindow();

    auto wall = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(wall);
    std::tm local{};
    localtime_r(&seconds, &local);
    auto sinceSecond = wall - std::chrono::system_clock::from_time_t(seconds);
    int hundredths = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceSecond).count() / 10);
    return ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 100 + std::clamp(hundredths, 0, 99);
}

void SdlBackend::writeLineToConsole(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

// ---------------------------------------------------------------- display

void SdlBackend::setDisplayMode(DisplayMode m) {
    mode = m;
    if (m == DisplayMode::graphics640x480x16) std::fill(screen.begin(), screen.end(), 0);
    windowStale = true;
}

void SdlBackend::measureWindow() {
    SDL_GetWindowSize(window, &windowWidth, &windowHeight);
    if (SDL_GetRendererOutputSize(renderer, &drawableWidth, &drawableHeight) != 0) {
        drawableWidth = windowWidth;
        drawableHeight = windowHeight;
    }
    layout = layoutInWindow(drawableWidth, drawableHeight);
    windowStale = true;
}

ScreenPosition SdlBackend::pointerOnScreen() const {
    // Window units and pixels differ on a high-resolution display.
    int px = windowWidth > 0 ? mouseWindowX * drawableWidth / windowWidth : mouseWindowX;
    int py = windowHeight > 0 ? mouseWindowY * drawableHeight / windowHeight : mouseWindowY;
    return windowPointToScreen(layout, px, py);
}

void SdlBackend::refreshWindow() {
    if (renderer == nullptr) return;
    uint64_t now = SDL_GetTicks64();
    if (now - lastRefreshMs < kFrameMs) return;
    lastRefreshMs = now;

    std::string name = titleName ? titleName() : std::string();
    std::string title = name.empty() ? "sfxed" : "sfxed - " + name;
    if (title != shownTitle) {
        SDL_SetWindowTitle(window, title.c_str());
        shownTitle = title;
    }

    bool graphics = mode == DisplayMode::graphics640x480x16;
    bool pointer = graphics && hideLevel == 0;
    ScreenPosition at = pointerOnScreen();
    if (!windowStale && mode == shownMode && pointer == shownPointer && (!pointer || at == shownPointerAt) &&
        (!graphics || std::memcmp(screen.data(), shownScreen.data(), screen.size()) == 0))
        return;

    std::memcpy(shownScreen.data(), screen.data(), screen.size());
    shownMode = mode;
    shownPointer = pointer;
    shownPointerAt = at;
    windowStale = false;

    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    // The text mode is only seen for a moment at the end: it shows black.
    if (graphics) {
        composeScreenImage(shownScreen.data(), pointer, at.x, at.y, image.data());
        SDL_UpdateTexture(texture, nullptr, image.data(), kScreenWidth * static_cast<int>(sizeof(uint32_t)));
        SDL_Rect target{layout.x, layout.y, layout.width(), layout.height()};
        SDL_RenderCopy(renderer, texture, nullptr, &target);
    }
    SDL_RenderPresent(renderer);
    if (onFramePresented) onFramePresented();
}

// ------------------------------------------------------------------ events

bool SdlBackend::takeEvents() {
    bool any = false;
    SDL_Event event;
    while (!buttonsUnreported && SDL_PollEvent(&event)) {
        handleEvent(event);
        any = true;
    }
    return any;
}

void SdlBackend::waitForEvent() {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, kIdleWaitMs)) handleEvent(event);
}

void SdlBackend::handleEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT: closeRequested = true; break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: closeRequested = true; break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: measureWindow(); break;
        case SDL_WINDOWEVENT_EXPOSED: windowStale = true; break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Buttons held when the focus goes are let go.
            if (buttonMask != 0) {
                buttonMask = 0;
                buttonsUnreported = true;
            }
            break;
        default: break;
        }
        break;
    case SDL_MOUSEMOTION:
        mouseWindowX = event.motion.x;
        mouseWindowY = event.motion.y;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        int16_t bit = buttonBit(event.button.button);
        if (bit == 0) break;
        mouseWindowX = event.button.x;
        mouseWindowY = event.button.y;
        if (event.type == SDL_MOUSEBUTTONDOWN) buttonMask |= bit; else buttonMask &= ~bit;
        buttonsUnreported = true;
        break;
    }
    case SDL_KEYDOWN: handleKeyDown(event.key); break;
    case SDL_TEXTINPUT:
        if (textBelongsToKey)
            for (PcKey key : mapTextInput(event.text.text, lastScanCode)) pushKey(key);
        break;
    default: break;
    }
}

void SdlBackend::handleKeyDown(const SDL_KeyboardEvent& key) {
    PcKey pc{0, 0};
    switch (mapKeyDown(key.keysym.scancode, key.keysym.sym, key.keysym.mod, &pc)) {
    case KeyDownResult::key:
        pushKey(pc);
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

void SdlBackend::pushKey(PcKey key) {
    // A full buffer drops the key, as the PC's does.
    if (static_cast<int>(keys.size()) < kKeyboardBufferKeys) keys.push_back(key);
}

void SdlBackend::endIfClosed() {
    // Closing the window ends the program as Esc does in the main loop.
    if (closeRequested) dosExit(0);
}

// ------------------------------------------------------------------ mouse

bool SdlBackend::mouseReset() {
    hideLevel = 1;
    return true;
}

void SdlBackend::mouseShow() {
    if (hideLevel > 0) --hideLevel;
}

void SdlBackend::mouseHide() { ++hideLevel; }

void SdlBackend::mouseRead(int16_t* buttons, int16_t* x, int16_t* y) {
    bool news = buttonsUnreported || takeEvents();
    refreshWindow();
    if (!news) waitForEvent();
    endIfClosed();
    buttonsUnreported = false;
    ScreenPosition at = pointerOnScreen();
    *buttons = buttonMask;
    *x = at.x;
    *y = at.y;
}

// --------------------------------------------------------------- keyboard

bool SdlBackend::keyboardTake(uint8_t* character, uint8_t* scanCode) {
    bool news = takeEvents();
    refreshWindow();
    if (!news && keys.empty() && !buttonsUnreported) waitForEvent();
    endIfClosed();
    if (keys.empty()) return false;
    *character = keys.front().character;
    *scanCode = keys.front().scanCode;
    keys.pop_front();
    return true;
}

void SdlBackend::keyboardFlush() {
    // Keys already typed on the desktop are in the buffer before it is
    // emptied, as they would be on the PC.
    takeEvents();
    keys.clear();
}
