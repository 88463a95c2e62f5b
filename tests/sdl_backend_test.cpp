#include <gtest/gtest.h>

#include <SDL.h>
#include <cstdlib>

#include <string>
#include <vector>

#include "app/run_editor.h"
#include "hosts/headless/headless.h"
#include "hosts/sdl/sdl_backend.h"
#include "opl/recording_sink.h"
#include "support/sdl_events.h"
#include "support/test_support.h"

// The desktop machine on SDL's dummy display, with the desktop's events put
// into SDL's queue by hand.
namespace {

class DesktopMachine : public ::testing::Test {
protected:
    void SetUp() override {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        machine = std::make_unique<SdlBackend>();
        std::string error;
        ASSERT_TRUE(machine->openWindow(&error)) << error;
        machine->setDisplayMode(DisplayMode::graphics640x480x16);
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);  // the window's own
    }
    void TearDown() override {
        machine.reset();
        SDL_Quit();
    }

    void button(Uint32 type, Uint8 which, int x, int y) { pushMouseButton(type, which, x, y); }
    void motion(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        SDL_PushEvent(&e);
    }
    void keyDown(SDL_Scancode scancode, SDL_Keycode keycode, Uint16 modifiers = 0) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.scancode = scancode;
        e.key.keysym.sym = keycode;
        e.key.keysym.mod = modifiers;
        SDL_PushEvent(&e);
    }
    void text(const char* typed) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        SDL_strlcpy(e.text.text, typed, sizeof e.text.text);
        SDL_PushEvent(&e);
    }
    struct Read {
        int16_t buttons, x, y;
    };
    Read readMouse() {
        Read r{};
        machine->mouseRead(&r.buttons, &r.x, &r.y);
        return r;
    }
    // Every key the buffer gives now.
    std::vector<PcKey> takeKeys() {
        std::vector<PcKey> keys;
        uint8_t c, s;
        while (machine->keyboardTake(&c, &s)) keys.push_back({c, s});
        return keys;
    }
    uint32_t windowPixel(int x, int y) {
        SDL_Surface* surface = SDL_GetWindowSurface(machine->sdlWindow());
        return static_cast<uint32_t*>(surface->pixels)[y * surface->pitch / 4 + x];
    }

    std::unique_ptr<SdlBackend> machine;
};

}  // namespace

TEST_F(DesktopMachine, AShortClickIsSeenByOneReadAndItsReleaseByTheNext) {
    button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 110, 155);
    button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 111, 156);
    // The keyboard read of a poll comes first and must not swallow it.
    EXPECT_TRUE(takeKeys().empty());
    Read first = readMouse();
    EXPECT_EQ(first.buttons, 1);
    EXPECT_EQ(first.x, 110);
    EXPECT_EQ(first.y, 155);
    Read second = readMouse();
    EXPECT_EQ(second.buttons, 0);
    EXPECT_EQ(second.x, 111);
}

TEST_F(DesktopMachine, ButtonsAreSummedAsTheDriverGivesThem) {
    button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 5, 5);
    EXPECT_EQ(readMouse().buttons, 2);
    button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 5);
    EXPECT_EQ(readMouse().buttons, 3);
    button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 5, 5);
    EXPECT_EQ(readMouse().buttons, 7);
    button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 5, 5);
    button(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 5, 5);
    readMouse();
    EXPECT_EQ(readMouse().buttons, 1);
    button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 5, 5);  // no such button on the PC mouse
    EXPECT_EQ(readMouse().buttons, 1);
}

TEST_F(DesktopMachine, PositionsOutsideTheScreenGiveTheNearestEdgePixel) {
    motion(-30, 900);
    Read r = readMouse();
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 479);
    motion(700, -2);
    r = readMouse();
    EXPECT_EQ(r.x, 639);
    EXPECT_EQ(r.y, 0);
}

TEST_F(DesktopMachine, KeysComeFromTheTextInputAndFromTheKeysThemselves) {
    keyDown(SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT);
    text("A");
    keyDown(SDL_SCANCODE_RETURN, SDLK_RETURN);
    keyDown(SDL_SCANCODE_KP_8, SDLK_KP_8);
    text("8");  // the desktop's text for the keypad key is not taken twice
    keyDown(SDL_SCANCODE_1, SDLK_1, KMOD_LCTRL);
    text("1");  // Ctrl with a digit gives nothing
    keyDown(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT);
    keyDown(SDL_SCANCODE_2, SDLK_2, KMOD_LSHIFT);
    keyDown(SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, KMOD_LSHIFT);  // a modifier between key and text
    text("@");
    keyDown(SDL_SCANCODE_UP, SDLK_UP);
    keyDown(SDL_SCANCODE_C, SDLK_c, KMOD_RCTRL);
    EXPECT_EQ(takeKeys(), (std::vector<PcKey>{{'A', 30}, {13, 28}, {'8', 72}, {'@', 3}, {0, 72}, {3, 46}}));
}

TEST_F(DesktopMachine, TheTypeAheadBufferHoldsFifteenKeysAndFlushEmptiesIt) {
    for (int i = 0; i < 20; ++i) keyDown(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    EXPECT_EQ(takeKeys().size(), 15u);
    for (int i = 0; i < 3; ++i) keyDown(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    machine->keyboardFlush();  // also the keys still in the desktop's queue
    EXPECT_TRUE(takeKeys().empty());
}

TEST_F(DesktopMachine, ClosingTheWindowEndsTheProgramAtTheNextRead) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    try {
        readMouse();
        FAIL() << "the read returned";
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.status, 0);
    }
}

TEST_F(DesktopMachine, PointerIsDrawnOnTheWindowOnlyWhenEveryHideIsMatched) {
    uint8_t* screen = machine->pixels();
    std::fill(screen, screen + kScreenWidth * kScreenHeight, 1);  // blue
    SDL_Surface* surface = SDL_GetWindowSurface(machine->sdlWindow());
    uint32_t blue = SDL_MapRGB(surface->format, 0, 0, 170);
    uint32_t white = SDL_MapRGB(surface->format, 255, 255, 255);
    auto refreshed = [&] {
        SDL_Delay(20);  // the window is brought up to date once a frame
        readMouse();
    };
    ASSERT_TRUE(machine->mouseReset());
    motion(100, 100);
    refreshed();
    EXPECT_EQ(windowPixel(101, 105), blue);  // hidden after the reset
    machine->mouseShow();
    refreshed();
    EXPECT_EQ(windowPixel(101, 105), white);
    machine->mouseHide();
    machine->mouseHide();
    machine->mouseShow();
    refreshed();
    EXPECT_EQ(windowPixel(101, 105), blue);  // one hide still open
    machine->mouseShow();
    machine->mouseShow();  // never above visible: one hide hides again
    machine->mouseHide();
    refreshed();
    EXPECT_EQ(windowPixel(101, 105), blue);
    machine->mouseShow();
    motion(300, 200);
    refreshed();
    EXPECT_EQ(windowPixel(101, 105), blue);  // the old place is put back
    EXPECT_EQ(windowPixel(301, 205), white);
    screen[50 * kScreenWidth + 60] = 15;  // the program draws
    refreshed();
    EXPECT_EQ(windowPixel(60, 50), white);
}

// The border is not the screen: a press there is not reported, at any
// window size; a press on the screen that moves out is, until its release.
TEST_F(DesktopMachine, APressOnTheBorderIsNotReported) {
    struct Size {
        int w, h;
        ScreenLayout layout;
    };
    const Size sizes[] = {{1000, 700, {1, 180, 110}}, {1280, 1024, {2, 0, 32}}, {1500, 1000, {2, 110, 20}}};
    for (const Size& size : sizes) {
        SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
        SDL_SetWindowSize(machine->sdlWindow(), size.w, size.h);
        readMouse();
        ASSERT_EQ(layoutInWindow(size.w, size.h), size.layout);
        const ScreenLayout& l = size.layout;
        const int right = l.x + l.width(), bottom = l.y + l.height();
        struct Point {
            int x, y;
        };
        std::vector<Point> border = {{l.x - 1, l.y + 5}, {right, l.y + 5}, {right + 30, bottom - 1}};
        if (l.y > 0) border.insert(border.end(), {{l.x + 5, l.y - 1}, {l.x + 5, 0}, {right - 1, l.y - 1}});
        if (bottom < size.h) border.insert(border.end(), {{l.x + 5, bottom}, {right - 1, size.h - 1}});
        if (l.x > 0) border.push_back({0, l.y + 5});
        for (const Point& p : border) {
            SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
            button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, p.x, p.y);
            EXPECT_EQ(readMouse().buttons, 0);
            button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, p.x, p.y);
            EXPECT_EQ(readMouse().buttons, 0);
        }
        // The corners of the screen itself are the screen.
        for (const Point& p : std::vector<Point>{{l.x, l.y}, {right - 1, bottom - 1}}) {
            button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, p.x, p.y);
            EXPECT_EQ(readMouse().buttons, 1);
            button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, p.x, p.y);
            EXPECT_EQ(readMouse().buttons, 0);
        }
        // A press on the screen held out onto the border: reported at the
        // nearest edge pixel until it is let go there.
        button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, l.x + 10 * l.scale, l.y + 10 * l.scale);
        EXPECT_EQ(readMouse().buttons, 1);
        motion(right + 20, l.y - 1);
        Read out = readMouse();
        EXPECT_EQ(out.buttons, 1);
        EXPECT_EQ(out.x, 639);
        EXPECT_EQ(out.y, 0);
        button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, right + 20, l.y - 1);
        EXPECT_EQ(readMouse().buttons, 0);
        // A press on the border held onto the screen stays the desktop's.
        button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, right + 5, l.y + 5);
        motion(l.x + 20, l.y + 20);
        EXPECT_EQ(readMouse().buttons, 0);
        button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, l.x + 20, l.y + 20);
        EXPECT_EQ(readMouse().buttons, 0);
    }
}

// Clicks faster than the program reads: one press is kept for the next
// read, never a queue of them, and a key typed after it waits for it.
TEST_F(DesktopMachine, QuickClicksLeaveAtMostOnePressUnseen) {
    for (int i = 0; i < 20; ++i) {
        button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 300 + i, 200);
        button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 300 + i, 200);
    }
    keyDown(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    EXPECT_TRUE(takeKeys().empty());  // behind the press the poll reports now
    Read first = readMouse();
    EXPECT_EQ(first.buttons, 1);
    EXPECT_EQ(first.x, 319);  // the last press, where it was made
    EXPECT_EQ(first.y, 200);
    EXPECT_EQ(takeKeys(), (std::vector<PcKey>{{27, 1}}));
    EXPECT_EQ(readMouse().buttons, 0);
    EXPECT_EQ(readMouse().buttons, 0);  // nothing else was kept

    // A press still held is reported where the pointer is now.
    button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 10);
    motion(50, 60);
    Read held = readMouse();
    EXPECT_EQ(held.buttons, 1);
    EXPECT_EQ(held.x, 50);
    EXPECT_EQ(held.y, 60);
}

// While the program only reads the time of day (the repeat pause), the
// pointer on the window follows the mouse; the next read of the mouse gives
// where the desktop put it.
TEST_F(DesktopMachine, ThePointerMovesWhileTheProgramReadsTheTime) {
    std::fill(machine->pixels(), machine->pixels() + kScreenWidth * kScreenHeight, 1);
    machine->mouseReset();
    machine->mouseShow();
    motion(100, 100);
    SDL_Delay(20);
    readMouse();
    SDL_Surface* surface = SDL_GetWindowSurface(machine->sdlWindow());
    uint32_t white = SDL_MapRGB(surface->format, 255, 255, 255);
    ASSERT_EQ(windowPixel(101, 105), white);

    // The program only reads the time: the arrow is drawn at the new place
    // within a frame or two, however busy the machine is.
    motion(400, 300);
    EXPECT_TRUE(waitUntil(
        [&] {
            machine->timeOfDay();
            return windowPixel(401, 305) == white;
        },
        30))
        << "the pointer never moved";
    EXPECT_NE(windowPixel(101, 105), white);
    Read r = readMouse();
    EXPECT_EQ(r.x, 400);
    EXPECT_EQ(r.y, 300);
}

// A poll (a keyboard read, then a mouse read) looks at the window system
// once.
TEST_F(DesktopMachine, APollPumpsTheEventsOnce) {
    for (int i = 0; i < 5; ++i) {
        motion(10 + i, 10);  // something to read, so that nothing waits
        uint64_t before = machine->eventPumps();
        takeKeys();
        readMouse();
        EXPECT_EQ(machine->eventPumps(), before + 1);
    }
}

// The picture is scaled straight into the window, inside a black border.
TEST_F(DesktopMachine, ThePictureIsScaledIntoTheWindowInsideABlackBorder) {
    SDL_SetWindowSize(machine->sdlWindow(), 1500, 1000);  // scale 2 at (110, 20)
    readMouse();
    uint8_t* screen = machine->pixels();
    std::fill(screen, screen + kScreenWidth * kScreenHeight, 1);
    screen[0] = 15;
    screen[479 * kScreenWidth + 639] = 14;
    SDL_Delay(20);
    readMouse();
    SDL_Surface* surface = SDL_GetWindowSurface(machine->sdlWindow());
    ASSERT_EQ(surface->w, 1500);
    uint32_t black = SDL_MapRGB(surface->format, 0, 0, 0), blue = SDL_MapRGB(surface->format, 0, 0, 170),
             white = SDL_MapRGB(surface->format, 255, 255, 255), yellow = SDL_MapRGB(surface->format, 255, 255, 85);
    struct Case {
        int x, y;
        uint32_t colour;
    };
    const Case cases[] = {
        {110, 20, white},   {111, 21, white},   {112, 20, blue},    {110, 22, blue},     {109, 20, black},
        {110, 19, black},   {0, 0, black},      {1499, 999, black}, {1388, 978, yellow}, {1389, 979, yellow},
        {1390, 979, black}, {1389, 980, black}, {700, 500, blue},
    };
    for (const Case& c : cases) EXPECT_EQ(windowPixel(c.x, c.y), c.colour) << c.x << "," << c.y;
}

// Where the OPL2's writes go is one choice of SFXED_OPL for the desktop as
// for every program: with record:FILE the desktop machine sends the
// editor's writes to a recording sink instead of the emulated chip, and
// they are exactly the writes the headless machine logs for the same
// start-up.
TEST(DesktopSink, SfxedOplRecordSendsTheWritesToARecordingSink) {
    ScratchDir dir;
    HeadlessBackend headless;
    runEditorHeadless(headless, dir.path());

    const std::string file = dir.file("writes.txt");
    ASSERT_EQ(setenv("SFXED_OPL", ("record:" + file).c_str(), 1), 0);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    {
        SdlBackend machine;
        unsetenv("SFXED_OPL");
        std::string error;
        ASSERT_TRUE(machine.openWindow(&error)) << error;
        // The start-up, then the window is closed at the first read.
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        EXPECT_EQ(runEditorOn(machine, dir.path(), ""), 0);
        machine.finish();
        EXPECT_FALSE(machine.sound()->deviceOpen());  // no emulated chip on the audio device
    }
    SDL_Quit();
    EXPECT_EQ(dir.read("writes.txt"), writesAsText(headless.opl.writes()));
    EXPECT_EQ(headless.opl.writes().size(), 15u);
}
