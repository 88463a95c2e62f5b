// sfxtool play --device against the simulated boards: each effect's writes
// as the machine's write log has them, after the board's reset; the keys
// off at the end, at Ctrl+C too; a board unplugged while playing, and one
// that cannot be opened.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "bank/bank.h"
#include "opl/chip_facts.h"
#include "support/simulated_board.h"
#include "support/test_support.h"
#include "tools/sfxtool/design/recipes.h"

extern char** environ;

namespace {

struct Protocol {
    const char* kind;
    SimulatedBoard::Firmware firmware;
    const char* described;
    size_t startWrites, startEvents;
};

const Protocol kProtocols[] = {
    {"serial", SimulatedBoard::Firmware::serialPassthrough, "the OPL board %s (the 3-byte serial protocol)", 432, 432},
    {"retrowave", SimulatedBoard::Firmware::retroWave, "the RetroWave OPL3 %s (its USB serial protocol)", 1, 3},
};

std::string q(const std::string& path) { return "'" + path + "'"; }

std::string describedOn(const Protocol& p, const std::string& path) {
    char text[512];
    std::snprintf(text, sizeof text, p.described, ("on " + path).c_str());
    return text;
}

// The machine's write log of a play of the effect: the start-up play of a
// bank that holds it as effect 0.
std::vector<OplWrite> machineLog(const EffectRecord& effect) {
    ScratchDir dir;
    Bank bank = startBank();
    bank[0] = effect;
    dir.write("ONE.SFX", bankText(bank));
    return chipWrites(runEditorScript(dir.path(), "one", ""));
}

// A child sfxtool, its stdout and stderr into files of the directory.
struct Child {
    pid_t pid = -1;
    bool start(const ScratchDir& dir, const std::vector<std::string>& args) {
        std::vector<const char*> argv = {SFXTOOL_PATH};
        for (const std::string& a : args) argv.push_back(a.c_str());
        argv.push_back(nullptr);
        const std::string out = dir.file("out.txt"), err = dir.file("err.txt");
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&files, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int failed = posix_spawn(&pid, SFXTOOL_PATH, &files, nullptr, const_cast<char**>(argv.data()), environ);
        posix_spawn_file_actions_destroy(&files);
        return failed == 0;
    }
    // The exit status, or -1 when it has not ended within a limit only a
    // hang reaches.
    int wait() {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > limit) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

class PlayOnBoard : public ::testing::TestWithParam<Protocol> {
protected:
    // sfxtool playing the default effect on the board again and again, once
    // its first play has reached the board.
    void startLoop(const ScratchDir& dir, const SimulatedBoard& board, Child* child,
                   const std::vector<std::string>& more = {}) {
        dir.write("B.SFX", bankText(startBank()));
        std::vector<std::string> args = {
            "play", dir.file("B.SFX"), "0", "--loop", "--device", std::string(GetParam().kind) + ":" + board.path()};
        args.insert(args.end(), more.begin(), more.end());
        ASSERT_TRUE(child->start(dir, args));
        ASSERT_TRUE(board.waitForWrites(GetParam().startWrites + 15));
    }
};

}  // namespace

TEST_P(PlayOnBoard, TheDefaultEffectIsTheMachinesLogThenItsKeyOff) {
    const Protocol& p = GetParam();
    ScratchDir dir;
    dir.write("B.SFX", bankText(startBank()));
    SimulatedBoard board(p.firmware);
    std::string out, err;
    ASSERT_EQ(runSfxtool("play " + q(dir.file("B.SFX")) + " 0 --seconds 0.1 --device " + p.kind + ":" + board.path(),
                         &out, &err),
              0)
        << err;
    EXPECT_EQ(out, "playing " + dir.file("B.SFX") + " on " + describedOn(p, board.path()) + "\neffect 0 (0.10 s)\n");
    EXPECT_EQ(err, "");
    EXPECT_TRUE(board.waitUntilIdle());
    const std::vector<OplWrite> log = machineLog(startBank()[0]);
    const std::vector<OplWrite> got = firstBankWrites(board.events(), p.startEvents);
    ASSERT_EQ(got.size(), log.size() + 3);
    EXPECT_EQ(std::vector<OplWrite>(got.begin(), got.begin() + 15), log);
    EXPECT_TRUE(board.keyedOnChannels().empty());
}

TEST_P(PlayOnBoard, EveryCategorysEffectIsTheMachinesLog) {
    const Protocol& p = GetParam();
    ScratchDir dir;
    Bank bank;
    std::vector<OplWrite> expected;
    for (int i = 0; i < kRecipeCount; ++i) {
        bank[i] = drawRecipe(kRecipes[i], 7);
        bank[i].channel = static_cast<int16_t>(i % kOplChannels);
        const std::vector<OplWrite> log = machineLog(bank[i]);
        expected.insert(expected.end(), log.begin(), log.end());
    }
    dir.write("CATS.SFX", bankText(bank));
    SimulatedBoard board(p.firmware);
    std::string out, err;
    ASSERT_EQ(
        runSfxtool("play " + q(dir.file("CATS.SFX")) + " all --seconds 0.02 --device " + p.kind + ":" + board.path(),
                   &out, &err),
        0)
        << err;
    EXPECT_TRUE(board.waitUntilIdle());
    std::vector<OplWrite> got = firstBankWrites(board.events(), p.startEvents);
    ASSERT_EQ(got.size(), expected.size() + 3 * kOplChannels);  // each channel sounds at the end: keys off
    EXPECT_EQ(std::vector<OplWrite>(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(expected.size())), expected);
    EXPECT_TRUE(board.keyedOnChannels().empty());
}

TEST_P(PlayOnBoard, CtrlCKeysTheBoardsChannelsOff) {
    const Protocol& p = GetParam();
    ScratchDir dir;
    SimulatedBoard board(p.firmware);
    Child child;
    startLoop(dir, board, &child);
    ASSERT_EQ(board.keyedOnChannels(), std::vector<int>{0});
    ASSERT_EQ(kill(child.pid, SIGINT), 0);
    EXPECT_EQ(child.wait(), 130);
    EXPECT_NE(dir.read("out.txt").find("stopped"), std::string::npos);
    EXPECT_TRUE(board.waitUntilIdle());
    EXPECT_TRUE(board.keyedOnChannels().empty());
    const std::vector<OplWrite> got = firstBankWrites(board.events(), p.startEvents);
    ASSERT_EQ(got.size() % 15, 3u);  // plays of 15 writes, then the keys off
}

TEST_P(PlayOnBoard, AnUnpluggedBoardEndsThePlayWithOneLine) {
    const Protocol& p = GetParam();
    ScratchDir dir;
    SimulatedBoard board(p.firmware);
    Child child;
    startLoop(dir, board, &child, {"--seconds", "0.05"});
    board.unplug();
    EXPECT_EQ(child.wait(), 1);
    EXPECT_EQ(dir.read("err.txt"), "sfxtool play: " + describedOn(p, board.path()) + " is lost (it hung up)\n");
}

INSTANTIATE_TEST_SUITE_P(Protocols, PlayOnBoard, ::testing::ValuesIn(kProtocols),
                         [](const ::testing::TestParamInfo<Protocol>& info) { return std::string(info.param.kind); });

TEST(PlayCommand, ABoardThatCannotBeHadIsNamedAndAWrongDeviceIsUsage) {
    ScratchDir dir;
    dir.write("B.SFX", bankText(startBank()));
    const std::string bank = q(dir.file("B.SFX"));
    std::string out, err;
    EXPECT_EQ(runSfxtool("play " + bank + " 0 --device serial:" + dir.file("none"), &out, &err), 1);
    EXPECT_EQ(err, "sfxtool play: " + dir.file("none") + ": no such file\n");
    EXPECT_EQ(runSfxtool("play " + bank + " 0 --device retrowave:/dev/null", &out, &err), 1);
    EXPECT_EQ(err, "sfxtool play: /dev/null: not a terminal\n");
    EXPECT_EQ(runSfxtool("play " + bank + " 0 --device nuked", &out, &err), 2);
    EXPECT_NE(err.find("--device takes a board, serial:PATH or retrowave:PATH"), std::string::npos) << err;
    EXPECT_EQ(runSfxtool("play " + bank + " 0 --also-emulate", &out, &err), 2);
    EXPECT_NE(err.find("--also-emulate goes with --device"), std::string::npos) << err;
}

TEST(PlayCommand, AlsoEmulatePlaysTheEmulatorBesideTheBoard) {
    ScratchDir dir;
    dir.write("B.SFX", bankText(startBank()));
    SimulatedBoard board(SimulatedBoard::Firmware::serialPassthrough);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string out, err;
    const int status = runSfxtool(
        "play " + q(dir.file("B.SFX")) + " 0 --seconds 0.1 --also-emulate --device serial:" + board.path(), &out, &err);
    unsetenv("SDL_AUDIODRIVER");
    if (err.find("without the desktop backend") != std::string::npos) GTEST_SKIP() << err;
    ASSERT_EQ(status, 0) << err;
    EXPECT_EQ(out.rfind("playing " + dir.file("B.SFX") + " on " + describedOn(kProtocols[0], board.path()) +
                            " and the emulated chip (nuked) on dummy at ",
                        0),
              0u)
        << out;
    EXPECT_TRUE(board.waitUntilIdle());
    EXPECT_EQ(firstBankWrites(board.events(), kProtocols[0].startEvents).size(), 15u + 3);
}
