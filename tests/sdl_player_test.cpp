// sfxtool play on SDL's disk audio driver, which writes what the device is
// given to a file: the tone of the effect comes out, and Ctrl+C stops at
// once with silence.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "support/test_support.h"
#include "tools/sfxtool/design/features.h"

extern char** environ;

namespace {

std::string q(const std::string& path) { return "'" + path + "'"; }

// SDL's disk driver for the children, writing to file.
class DiskAudio {
public:
    explicit DiskAudio(const std::string& file) {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    }
    ~DiskAudio() {
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
    }
};

// The device's output as mono samples, from the line "playing ... on disk
// at RATE Hz, C channels" and the 16-bit frames of the file.
MonoSound deviceOutput(const std::string& said, const std::string& file) {
    MonoSound s;
    int channels = 0;
    size_t at = said.find(" on disk at ");
    if (at == std::string::npos ||
        std::sscanf(said.c_str() + at, " on disk at %d Hz, %d channel", &s.rateHz, &channels) != 2)
        return s;
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t frames = bytes.size() / (2 * static_cast<size_t>(channels));
    for (size_t f = 0; f < frames; ++f) {
        int sum = 0;
        for (int c = 0; c < channels; ++c) {
            int16_t v;
            std::memcpy(&v, bytes.data() + 2 * (f * static_cast<size_t>(channels) + static_cast<size_t>(c)), 2);
            sum += v;
        }
        s.samples.push_back(static_cast<float>(sum) / channels / 32768.0f);
    }
    return s;
}

std::string startBank() {
    std::vector<std::string> lines(26, kZeroLine);
    lines[0] = kDefaultLine0;
    return bankText(lines);
}

TEST(SdlPlayer, TheDefaultEffectsToneComesOutOfTheDevice) {
    ScratchDir dir;
    dir.write("B.SFX", startBank());
    DiskAudio disk(dir.file("out.raw"));
    std::string out, err;
    ASSERT_EQ(runSfxtool("play " + q(dir.file("B.SFX")) + " 0 --seconds 0.5", &out, &err), 0) << err;
    EXPECT_NE(out.find("effect 0 (0.50 s)"), std::string::npos) << out;
    MonoSound heard = deviceOutput(out, dir.file("out.raw"));
    ASSERT_GT(heard.rateHz, 0) << out;
    // Half a second of the note, and a buffer or two around it.
    EXPECT_GT(heard.samples.size(), static_cast<size_t>(heard.rateHz / 2));
    EXPECT_LT(heard.samples.size(), static_cast<size_t>(heard.rateHz * 0.7));
    // F-number 768, block 5, multiplier 0: 768 x 49716 / 2^15 x 0.5 = 582.6 Hz.
    EXPECT_NEAR(measureFeatures(heard).pitchHz, 582.6, 582.6 * 0.01);
}

TEST(SdlPlayer, AllNamesEachEffectAndSkipsTheSilentOnes) {
    ScratchDir dir;
    std::vector<std::string> lines(26, kZeroLine);
    lines[0] = kDefaultLine0;
    lines[3] = kDefaultLine0;
    dir.write("B.SFX", bankText(lines));
    DiskAudio disk(dir.file("out.raw"));
    std::string out, err;
    ASSERT_EQ(runSfxtool("play " + q(dir.file("B.SFX")) + " all --seconds 0.2", &out, &err), 0) << err;
    EXPECT_NE(out.find("\neffect 0 (0.20 s)\neffect 3 (0.20 s)\n"), std::string::npos) << out;
    EXPECT_EQ(err, "");
    EXPECT_EQ(runSfxtool("play " + q(dir.file("B.SFX")) + " 5", &out, &err), 0);
    EXPECT_NE(err.find("effect 5 plays nothing"), std::string::npos) << err;
}

TEST(SdlPlayer, CtrlCStopsAtOnceAndLeavesTheDeviceSilent) {
    ScratchDir dir;
    dir.write("B.SFX", startBank());
    DiskAudio disk(dir.file("out.raw"));
    // sfxtool as a child of its own, its output into said.txt.
    std::string bank = dir.file("B.SFX"), said = dir.file("said.txt");
    const char* argv[] = {SFXTOOL_PATH, "play", bank.c_str(), "0", "--loop", nullptr};
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child;
    ASSERT_EQ(posix_spawn(&child, SFXTOOL_PATH, &files, nullptr, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&files);
    // Ctrl+C once the device has played 0.6 s of the note (16-bit stereo
    // at the chip's rate, as the player asks for it), however long that
    // takes on a busy machine.
    auto playedBytes = [&] {
        struct stat st;
        return stat(dir.file("out.raw").c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0LL;
    };
    ASSERT_TRUE(waitUntil([&] { return playedBytes() >= 6 * 49716 / 10 * 4; }, 60)) << "nothing was played";
    const long long playedAtSignal = playedBytes();
    ASSERT_EQ(kill(child, SIGINT), 0);
    int status = 0;
    ASSERT_TRUE(waitUntil([&] { return waitpid(child, &status, WNOHANG) == child; }, 60)) << "still playing";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself";
    EXPECT_EQ(WEXITSTATUS(status), 130);
    std::string out = dir.read("said.txt");
    EXPECT_NE(out.find("stopped"), std::string::npos) << out;
    MonoSound heard = deviceOutput(out, dir.file("out.raw"));
    ASSERT_GT(heard.samples.size(), 1000u) << out;
    // The note was sounding, and the device's last buffer is silence.
    EXPECT_GT(measureFeatures(heard).lengthMs, 400);
    for (size_t i = heard.samples.size() - 256; i < heard.samples.size(); ++i) ASSERT_EQ(heard.samples[i], 0) << i;
    // At once: what the device played after the signal is silence but for
    // the buffers it had made already (a few of 256 frames).
    const size_t frameBytes = static_cast<size_t>(playedBytes()) / heard.samples.size();
    ASSERT_GT(frameBytes, 0u);
    const size_t quietFrom = static_cast<size_t>(playedAtSignal) / frameBytes + 4 * 256;
    for (size_t i = quietFrom; i < heard.samples.size(); ++i) ASSERT_EQ(heard.samples[i], 0) << i;
}

}  // namespace
