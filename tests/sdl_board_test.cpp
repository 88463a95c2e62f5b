// The desktop machine with SFXED_OPL naming a board, on SDL's dummy display
// and audio, against the simulated boards: the start-up line and the window
// title say which chip plays, the board gets exactly the machine's write
// log, a closed window keys its channels off, an unplugged board leaves one
// line and the emulator playing, a board that cannot be opened is named.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <functional>
#include <thread>

#include "app/run_editor.h"
#include "hosts/sdl/sdl_backend.h"
#include "opl/chip_facts.h"
#include "opl/retrowave_sink.h"
#include "opl/serial_board_sink.h"
#include "support/sdl_events.h"
#include "support/simulated_board.h"
#include "support/test_support.h"

namespace {

using Event = SimulatedBoard::Event;

struct Protocol {
    const char* kind;
    SimulatedBoard::Firmware firmware;
    const char* described;  // what plays, before " on PATH"
    size_t startWrites;     // of the start, reaching the chip
    size_t startEvents;
};

const Protocol kProtocols[] = {
    {"serial", SimulatedBoard::Firmware::serialPassthrough, "the OPL board", 432, 432},
    {"retrowave", SimulatedBoard::Firmware::retroWave, "the RetroWave OPL3", 1, 3},
};

std::string describedOn(const Protocol& p, const std::string& path) {
    return std::string(p.described) + " on " + path +
           (p.firmware == SimulatedBoard::Firmware::retroWave ? " (its USB serial protocol)"
                                                              : " (the 3-byte serial protocol)");
}

void pushButton(Uint8 which, int x, int y) {
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) pushMouseButton(type, which, x, y);
}
void pushQuit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

// What a desktop run gave.
struct DesktopRun {
    int status = -1;
    std::vector<std::string> said;  // the lines of opening the sound
    std::vector<OplWrite> log;      // the machine's write log
    std::string title;
    std::string stderrText;
    bool emulatorOpened = false;
    bool otherSink = false;
};

class DesktopBoard : public ::testing::TestWithParam<Protocol> {
protected:
    void SetUp() override {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    void TearDown() override {
        unsetenv("SFXED_OPL");
        SDL_Quit();
    }

    // Runs the editor on the desktop machine with SFXED_OPL set; the user
    // acts from another thread, waiting for what the board gets between
    // actions, and closes the window at the end.
    DesktopRun run(const std::string& sfxedOpl, const std::function<void(SdlBackend&)>& user) {
        DesktopRun r;
        setenv("SFXED_OPL", sfxedOpl.c_str(), 1);
        ScratchDir dir;
        testing::internal::CaptureStderr();
        {
            SdlBackend machine;
            machine.opl.keepLog = true;
            std::string error;
            EXPECT_TRUE(machine.openWindow(&error)) << error;
            machine.openSound(&r.said);
            r.otherSink = machine.otherSinks() != nullptr;
            std::thread acting([&] {
                user(machine);
                pushQuit();
            });
            r.status = runEditorOn(machine, dir.path(), "");
            machine.finish();
            acting.join();
            r.log = machine.opl.writes();
            r.title = SDL_GetWindowTitle(machine.sdlWindow());
            r.emulatorOpened = machine.sound()->deviceOpen();
        }
        r.stderrText = testing::internal::GetCapturedStderr();
        return r;
    }
};

}  // namespace

TEST_P(DesktopBoard, TheBoardGetsTheLogAndTheTitleSaysItPlays) {
    const Protocol& p = GetParam();
    SimulatedBoard board(p.firmware);
    DesktopRun r = run(std::string(p.kind) + ":" + board.path(), [&](SdlBackend&) {
        ASSERT_TRUE(board.waitForWrites(p.startWrites + 15));  // the start-up play
        pushButton(SDL_BUTTON_RIGHT, 300, 400);                // plays the effect
        ASSERT_TRUE(board.waitForWrites(p.startWrites + 30));
        pushButton(SDL_BUTTON_LEFT, 220, 155);  // Stop Fx
        ASSERT_TRUE(board.waitForWrites(p.startWrites + 165));
    });
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.said.size(), 1u);
    EXPECT_EQ(r.said[0], "sfxed: playing on " + describedOn(p, board.path()));
    EXPECT_EQ(r.title, "sfxed - playing on " + describedOn(p, board.path()));
    EXPECT_FALSE(r.emulatorOpened);  // the audio device stays shut
    EXPECT_TRUE(board.waitUntilIdle());
    ASSERT_EQ(r.log.size(), 165u);
    // Stop Fx keyed everything off: nothing follows the log.
    EXPECT_EQ(firstBankWrites(board.events(), p.startEvents), r.log);
}

TEST_P(DesktopBoard, ClosingTheWindowKeysTheBoardsChannelsOff) {
    const Protocol& p = GetParam();
    SimulatedBoard board(p.firmware);
    DesktopRun r = run(std::string(p.kind) + ":" + board.path(),
                       [&](SdlBackend&) { ASSERT_TRUE(board.waitForWrites(p.startWrites + 15)); });
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(board.waitUntilIdle());
    ASSERT_EQ(r.log.size(), 15u);
    const std::vector<OplWrite> got = firstBankWrites(board.events(), p.startEvents);
    ASSERT_EQ(got.size(), 15u + 3);  // channel 0's release rates and its key
    EXPECT_EQ(std::vector<OplWrite>(got.begin(), got.begin() + 15), r.log);
    EXPECT_TRUE(board.keyedOnChannels().empty());
}

TEST_P(DesktopBoard, AnUnpluggedBoardLeavesOneLineAndTheEmulatorPlaysOn) {
    const Protocol& p = GetParam();
    SimulatedBoard board(p.firmware);
    DesktopRun r = run(std::string(p.kind) + ":" + board.path(), [&](SdlBackend& machine) {
        ASSERT_TRUE(board.waitForWrites(p.startWrites + 15));
        board.unplug();
        // The emulated chip takes over with the chip's state: the audio
        // device opens and its chip runs.
        OplRenderer* chip = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] {
                chip = machine.sound()->renderer();
                return chip && chip->chipRunning();
            },
            60))
            << "the emulator did not take over";
        // A play after it sounds there. (The window closes only once the
        // play's writes are made: a click and the close read together end
        // the editor before it plays.)
        const uint64_t before = chip->writesTaken();
        pushButton(SDL_BUTTON_RIGHT, 300, 400);
        EXPECT_TRUE(waitUntil([&] { return chip->writesTaken() >= before + 15; }, 60)) << "the play did not sound";
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.stderrText, "sfxed: " + describedOn(p, board.path()) +
                                " is lost (it hung up); playing on the emulated chip (nuked)\n");
    EXPECT_TRUE(r.emulatorOpened);
    EXPECT_EQ(r.title, "sfxed");   // the emulator plays
    EXPECT_EQ(r.log.size(), 30u);  // the editor went on
}

TEST_P(DesktopBoard, TheBoardAndTheEmulatorPlayTogether) {
    const Protocol& p = GetParam();
    SimulatedBoard board(p.firmware);
    DesktopRun r = run(std::string("nuked+") + p.kind + ":" + board.path(), [&](SdlBackend& machine) {
        ASSERT_TRUE(board.waitForWrites(p.startWrites + 15));
        for (int i = 0; i < 60000; ++i) {
            OplRenderer* chip = machine.sound()->renderer();
            if (chip && chip->chipRunning()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ADD_FAILURE() << "the emulator did not play";
    });
    ASSERT_EQ(r.said.size(), 1u);
    EXPECT_EQ(r.said[0], "sfxed: playing on " + describedOn(p, board.path()) + " and the emulated chip (nuked)");
    EXPECT_TRUE(r.emulatorOpened);
    EXPECT_TRUE(board.waitUntilIdle());
    EXPECT_EQ(firstBankWrites(board.events(), p.startEvents).size(), 15u + 3);
}

INSTANTIATE_TEST_SUITE_P(Protocols, DesktopBoard, ::testing::ValuesIn(kProtocols),
                         [](const ::testing::TestParamInfo<Protocol>& info) { return std::string(info.param.kind); });

TEST_F(DesktopBoard, ABoardThatCannotBeOpenedIsNamedAndTheEmulatorPlays) {
    ScratchDir dir;
    for (const char* kind : {"serial", "RetroWave"}) {
        const std::string path = dir.file("ttyUSB9");
        DesktopRun r = run(std::string(kind) + ":" + path, [](SdlBackend&) {});
        ASSERT_EQ(r.said.size(), 1u) << kind;
        EXPECT_EQ(r.said[0], "sfxed: SFXED_OPL: " + path + ": no such file; using nuked");
        EXPECT_FALSE(r.otherSink);
        EXPECT_TRUE(r.emulatorOpened);
        EXPECT_EQ(r.log.size(), 15u);
    }
}
