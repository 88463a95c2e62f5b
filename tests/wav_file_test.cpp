// The WAV writer of builds without libsndfile: its files are the ones
// libsndfile writes (what sfxtool wav uses), and libsndfile reads them back
// to the same samples.
#include "tools/sfxtool/render/wav_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>
#include <string>
#include <vector>

#include "host/audio_file.h"
#include "host/host_file.h"

namespace {

struct WavCase {
    const char* what;
    int rateHz;
    std::vector<int16_t> samples;
};

std::vector<int16_t> ramp(size_t n) {
    std::vector<int16_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<int16_t>(static_cast<int32_t>(i * 7919) % 65536 - 32768);
    return v;
}

TEST(WavFile, IsWhatLibsndfileWritesAndReadsBack) {
    const WavCase cases[] = {
        {"no samples", 49716, {}},
        {"one sample", 8000, {-1}},
        {"the extremes", 192000, {-32768, 32767, 0, 1, -2}},
        {"an odd count at the chip's rate", 49716, ramp(4097)},
        {"a second at 44100 Hz", 44100, ramp(44100)},
    };
    for (const WavCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string want, error;
        ASSERT_TRUE(encodeWavMono16(c.samples, c.rateHz, &want, &error)) << error;
        const std::string got = wavMono16File(c.samples, c.rateHz);
        EXPECT_EQ(got, want);
        char path[] = "/tmp/sfxed-wav-XXXXXX";
        int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, got.data(), got.size()), static_cast<ssize_t>(got.size()));
        close(fd);
        AudioClip clip;
        bool read = readAudioFile(path, &clip, &error);
        std::remove(path);
        ASSERT_TRUE(read) << error;
        EXPECT_EQ(clip.rateHz, c.rateHz);
        EXPECT_EQ(clip.channels, 1);
        EXPECT_EQ(clip.bitsPerSample, 16);
        ASSERT_EQ(clip.mono.size(), c.samples.size());
        for (size_t i = 0; i < c.samples.size(); ++i)
            ASSERT_EQ(clip.mono[i], static_cast<float>(c.samples[i]) / 32768.0f) << "sample " << i;
    }
}

}  // namespace
