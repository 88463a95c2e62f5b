#include "hosts/common/host_pacing.h"
#include "host/host_clock.h"
#include "hosts/web/web_backend.h"

#include <emscripten.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <sys/stat.h>

#include "bank/effect_record.h"
#include "dos/dos_drive.h"

#include "hosts/common/shown_picture.h"

namespace {

// The pacing is the desktop's (hosts/common/host_pacing.h): where the desktop
// waits or sleeps, the page gives the browser its turn.

// Once nothing has happened for a while, a wait for input lasts until the
// page's next event (which ends it at once) or this long: an idle page then
// wakes the program a few times a minute, not ten times a second.
constexpr int kWebIdleWaitMs = 10000;

// The canvas takes R, G, B, A bytes: as a little-endian word, 0xAABBGGRR.
void paletteRgba(uint32_t colours[16]) {
    for (int i = 0; i < 16; ++i) {
        const uint8_t* rgb = kVgaPalette[i];
        colours[i] = 0xFF000000u | static_cast<uint32_t>(rgb[2]) << 16 | static_cast<uint32_t>(rgb[1]) << 8 | rgb[0];
    }
}

}  // namespace

WebBackend::WebBackend() {
    paletteRgba(colours);
    opl.sink = &worklet;
    mixer.onChange = [this] {
        // The writes so far are heard at the volume they were made at.
        flushChipWrites();
        sfxHostChipGains(mixer.model().fmGain(0), mixer.model().fmGain(1));
    };
    mixer.onChange();
}

uint64_t WebBackend::nowMs() const { return static_cast<uint64_t>(emscripten_get_now()); }

void WebBackend::placePointer(int x, int y) {
    pointerX = std::clamp(x, 0, kScreenWidth - 1);
    pointerY = std::clamp(y, 0, kScreenHeight - 1);
}

void WebBackend::flushChipWrites() {
    if (worklet.pending.empty()) return;
    sfxHostChipWrites(worklet.pending.data(), static_cast<int32_t>(worklet.pending.size() / 2));
    worklet.pending.clear();
}

// -------------------------------------------------------------------- DOS

int64_t WebBackend::clockNowMs() const { return localTimeOfDayMs(); }

int64_t WebBackend::readClockMs() {
    auto now = std::chrono::steady_clock::now();
    // A loop that waits for the time to move on gives the browser its turn.
    if (now - lastTimeRead < kQuickTimeReads) {
        refreshCanvas();
        flushChipWrites();
        sfxHostWait(1, false);
    }
    lastTimeRead = std::chrono::steady_clock::now();
    // The screen keeps up while the program waits this way, and the pointer
    // moves as the mouse does (the driver's interrupt moved it on the PC):
    // once a frame the page's events are taken, which changes nothing the
    // program reads until it reads the mouse (as on the desktop).
    if (nowMs() - lastRefreshMs >= kFrameMs) takeEvents();
    refreshCanvas();
    return clockNowMs();
}

void WebBackend::showConsoleLine(const std::string& text) { sfxHostConsoleLine(text.c_str()); }

// ---------------------------------------------------------------- display

void WebBackend::refreshCanvas() {
    uint64_t now = nowMs();
    if (now - lastRefreshMs < kFrameMs) return;
    lastRefreshMs = now;
    if (!programActive() && !canvasStale && !pointerMoved) return;
    activitySeen = activity();
    pointerMoved = false;

    ScreenArea areas[ShownPicture::kMaxAreas];
    bool full = false;
    ScreenPosition at{static_cast<int16_t>(pointerX), static_cast<int16_t>(pointerY)};
    int count = shown.update(screen.data(), mode, pointerVisible(), at, canvasStale, colours, areas, &full);
    for (int i = 0; i < count; ++i) sfxHostPresent(shown.pixels(), areas[i].top, areas[i].bottom);
    canvasStale = false;
}

// ------------------------------------------------------------------ events

bool WebBackend::takeEvents() {
    bool any = false;
    WebEvent event;
    for (;;) {
        if (keyHeldBack) {
            if (presses.pressWaiting()) break;
            event = heldBackKey;
            keyHeldBack = false;
        } else if (!sfxHostNextEvent(&event)) {
            break;
        }
        // A key typed after a press that no read has reported waits until
        // one has: the poll that reports the press would lose it.
        if (event.kind == WebEvent::keyDown && presses.pressWaiting()) {
            heldBackKey = event;
            keyHeldBack = true;
            break;
        }
        handleEvent(event);
        any = true;
    }
    return any;
}

bool WebBackend::waitForEvent() {
    const bool pictureHeldBack = programActive() || pointerMoved;
    int timeout = idleWaitMs(nowMs(), lastEventMs, lastRefreshMs, pictureHeldBack);
    if (timeout == kLongIdleWaitMs && !pictureHeldBack) timeout = kWebIdleWaitMs;
    flushChipWrites();
    sfxHostWait(timeout, true);
    WebEvent event;
    if (!sfxHostNextEvent(&event)) return false;
    handleEvent(event);
    return true;
}

void WebBackend::handleEvent(const WebEvent& event) {
    lastEventMs = nowMs();
    switch (event.kind) {
    case WebEvent::pointer: {
        placePointer(event.x, event.y);
        pointerMoved = true;
        int16_t buttons = static_cast<int16_t>(event.buttons & 7);
        presses.release(static_cast<int16_t>(presses.held & ~buttons));
        int16_t pressed = static_cast<int16_t>(buttons & ~presses.held);
        if (pressed != 0) presses.press(pressed, pointerX, pointerY);
        break;
    }
    case WebEvent::focusLost:
        // Buttons held when the focus goes are let go.
        presses.letGoAll();
        break;
    case WebEvent::keyDown: handleKeyDown(event); break;
    default: break;
    }
}

void WebBackend::handleKeyDown(const WebEvent& event) {
    uint16_t place = keyPlaceFromCode(event.code);
    KeyModifiers held;
    held.shift = (event.modifiers & kWebShift) != 0;
    held.ctrl = (event.modifiers & kWebCtrl) != 0;
    held.alt = (event.modifiers & kWebAlt) != 0;
    // The layout's letter: what the key types, when that is one letter.
    char letter = 0;
    if (std::strlen(event.key) == 1) {
        char c = event.key[0];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c >= 'a' && c <= 'z') letter = c;
    }
    PcKey pc{0, 0};
    switch (mapKeyDown(place, letter, held, &pc)) {
    case KeyDownResult::key: keys.push(pc); break;
    case KeyDownResult::text:
        // The browser names what a key types in its key: one character,
        // or a word such as "Unidentified" or "Dead" for none.
        if (std::strlen(event.key) == 1)
            // A full buffer drops the key, as the PC's does.
            for (PcKey key : mapTextInput(event.key, pcScanCode(place))) keys.push(key);
        break;
    case KeyDownResult::nothing:
    case KeyDownResult::modifier: break;
    }
}

// ------------------------------------------------------------- the input

void WebBackend::updateMouse() {
    keyboardReadsInARow = 0;
    bool news = takeEvents();
    refreshCanvas();
    if (!news && !presses.pressWaiting()) news = waitForEvent();
    // The program acts on what it reads.
    if (news || presses.pressWaiting()) noteActivity();
    // A press let go again before this read is reported where it was made;
    // a held button where the pointer is now.
    ButtonPresses::Report report = presses.read();
    mouseButtons = report.buttons;
    mouseX = static_cast<int16_t>(report.atPress ? presses.pressX : pointerX);
    mouseY = static_cast<int16_t>(report.atPress ? presses.pressY : pointerY);
}

void WebBackend::updateKeyboard() {
    bool news = takeEvents();
    refreshCanvas();
    // The program's polls read the keyboard and then the mouse, and the
    // mouse read waits; a loop of keyboard reads alone waits here.
    if (!news && keys.empty() && !presses.pressWaiting() && ++keyboardReadsInARow > 1) waitForEvent();
}

// ------------------------------------------------------------ the program

void WebBackend::useDirectory(const std::string& hostDirectory) {
    PcMachine::useDirectory(hostDirectory);
    // A save is done once the drive is in the browser's storage.
    drive().onFileReplaced([] { return sfxHostKeepDrive(); });
}

static_assert(sizeof(EffectRecord) == kFieldCount * sizeof(int16_t), "the page reads records as int16_t fields");

bool WebBackend::offeredBank(EffectRecord* table) { return sfxHostOfferedBank(reinterpret_cast<int16_t*>(table)); }

int runOnWeb(WebBackend& machine, const std::function<int()>& program) {
    // Emscripten starts with a umask of 0777, under which every saved bank
    // would be unreadable even to the editor; a desktop session's is 022.
    umask(022);
    int status = 1;
    try {
        status = program();
    } catch (const std::exception& e) {
        sfxHostConsoleLine((std::string("sfxed: ") + e.what()).c_str());
    }
    machine.flushChipWrites();
    sfxHostEnded(status);
    return status;
}
