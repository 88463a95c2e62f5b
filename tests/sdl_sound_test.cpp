#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <SDL.h>

#include "hosts/headless/headless.h"
#include "hosts/sdl/sdl_sound.h"
#include "sound/chip.h"
#include "sound/effect_table.h"
#include "sound/register_string.h"
#include "support/test_support.h"

namespace {

// A chip that says what it was told: while register 0xB0 has the key-on
// bit its output swings between plus and minus the value of the last
// register written, times 100, from one frame to the next; else it is 0.
class FakeChip : public OplEmulator {
public:
    explicit FakeChip(std::vector<std::pair<int, int>>* log, int* generated) : log(log), generated(generated) {}
    void reset() override {}
    void write(int reg, int value) override {
        log->push_back({reg, value});
        if (reg == 0xB0) keyOn = (value & 0x20) != 0;
        level = value;
    }
    void generate(int16_t* mono, int frames) override {
        *generated += frames;
        for (int i = 0; i < frames; ++i, ++frame)
            mono[i] = static_cast<int16_t>(keyOn ? (frame % 2 ? -level : level) * 100 : 0);
    }
    const char* name() const override { return "fake"; }

private:
    std::vector<std::pair<int, int>>* log;
    int* generated;
    bool keyOn = false;
    int level = 0;
    long frame = 0;
};

constexpr int kRate = 1000;  // the fake chip's rate: a second is 1000 frames
constexpr int kFrames = 100;

}  // namespace

TEST(SdlSound, WritesReachTheChipInOrderBeforeTheNextBuffer) {
    std::vector<std::pair<int, int>> log;
    int generated = 0;
    OplRenderer output(std::make_unique<FakeChip>(&log, &generated), kRate);
    output.writeRegister(0x20, 0x01);
    output.writeRegister(0xB0, 0x20);
    output.writeRegister(0x40, 0x05);
    std::vector<int16_t> stereo(2 * kFrames);
    output.render(stereo.data(), kFrames, 2);
    EXPECT_EQ(log, (std::vector<std::pair<int, int>>{{0x20, 0x01}, {0xB0, 0x20}, {0x40, 0x05}}));
    // The first frame of the buffer already sounds, the same on both sides,
    // through the output stage (which takes 3 % off the first step at this
    // low rate, and passes the tone).
    EXPECT_EQ(stereo[0], 485);
    EXPECT_EQ(stereo[1], 485);
    EXPECT_NEAR(stereo[2 * kFrames - 1], -500, 10);

    std::vector<int16_t> mono(kFrames);
    output.setGains(0.5f, 1.0f);
    output.render(mono.data(), kFrames, 1);
    EXPECT_NEAR(mono[0], 375, 8);  // the mean of both sides
}

// A fade asked for while a note sounds takes the output down to silence
// over the frames asked for, from the next buffer on, with no step on the
// way, and keeps it silent; fadedBuffer names the buffer that got there.
TEST(SdlSound, AFadeTakesASoundingNoteDownToSilenceWithoutAStep) {
    std::vector<std::pair<int, int>> log;
    int generated = 0;
    OplRenderer output(std::make_unique<FakeChip>(&log, &generated), kRate);
    output.writeRegister(0xB0, 0x20);
    output.writeRegister(0x40, 0x50);  // swings of +-8000
    std::vector<int16_t> mono(kFrames);
    output.render(mono.data(), kFrames, 1);
    EXPECT_GT(std::abs(mono.back()), 7000);
    output.fadeOut(150);  // one and a half buffers
    EXPECT_EQ(output.fadedBuffer(), 0u);
    std::vector<int16_t> all;
    for (int b = 0; b < 3; ++b) {
        output.render(mono.data(), kFrames, 1);
        all.insert(all.end(), mono.begin(), mono.end());
    }
    EXPECT_EQ(output.fadedBuffer(), 3u);  // the second buffer after the first
    EXPECT_GT(std::abs(all[0]), 7000);    // the fade starts at full level
    for (size_t i = 1; i < 150; ++i) EXPECT_LE(std::abs(all[i]), std::abs(all[i - 1]) + 100) << i;
    for (size_t i = 150; i < all.size(); ++i) EXPECT_EQ(all[i], 0) << i;
}

TEST(SdlSound, ChipRestsAfterASecondBelowHearingAndWakesAtTheNextWrite) {
    std::vector<std::pair<int, int>> log;
    int generated = 0;
    OplRenderer output(std::make_unique<FakeChip>(&log, &generated), kRate);
    std::vector<int16_t> out(2 * kFrames);
    auto bufferIsSilent = [&] {
        for (int16_t s : out)
            if (s != 0) return false;
        return true;
    };

    output.writeRegister(0xB0, 0x20);
    output.writeRegister(0x40, 0x01);  // a level of 100: heard
    for (int i = 0; i < 30; ++i) output.render(out.data(), kFrames, 2);
    EXPECT_TRUE(output.chipRunning());  // a held note keeps the chip running

    output.writeRegister(0xB0, 0x00);  // key off: silence from the next buffer on
    for (int i = 0; i < 9; ++i) output.render(out.data(), kFrames, 2);
    EXPECT_TRUE(output.chipRunning());
    output.render(out.data(), kFrames, 2);  // one second below hearing
    EXPECT_FALSE(output.chipRunning());
    int before = generated;
    for (int i = 0; i < 5; ++i) output.render(out.data(), kFrames, 2);
    EXPECT_EQ(generated, before);
    EXPECT_TRUE(bufferIsSilent());

    output.writeRegister(0xB0, 0x20);
    output.writeRegister(0x40, 0x02);
    output.render(out.data(), kFrames, 2);
    EXPECT_TRUE(output.chipRunning());
    EXPECT_NEAR(out[0], 200, 8);
    EXPECT_EQ(generated, before + kFrames);
}

namespace {

// The writes the editor makes on the headless machine while it does what
// the function does.
template <class F>
std::vector<OplWrite> editorWrites(F does) {
    HeadlessBackend machine;
    useBackend(&machine);
    fillChannelRegisterMap();
    initEffectTable();
    does();
    useBackend(nullptr);
    return chipWrites(machine);
}

void writeAll(OplRenderer& output, const std::vector<OplWrite>& writes) {
    for (const auto& w : writes) output.writeRegister(static_cast<uint8_t>(w.reg), static_cast<uint8_t>(w.value));
}

}  // namespace

// Stop Fx on a note that holds its sustain level: the chip's output freezes
// at a level (the attenuation is zeroed before the release rate, and
// F-number 0 stops the phase); the card's output stage lets that level
// decay to silence, and the emulator rests within a second.
TEST(SdlSound, StopFxOnAHeldNoteDecaysToSilenceAndTheChipRests) {
    const int buffer = 128;
    std::vector<OplWrite> held = editorWrites([] {
        EffectTable[0].modRelease = EffectTable[0].carRelease = 0;
        playRegisterString(encodeEffect(0));
    });
    std::vector<OplWrite> stop = editorWrites([] { silenceAllChannels(); });
    ASSERT_EQ(stop.size(), 135u);
    for (const char* name : {"nuked", "mame", "woody"}) {
        SCOPED_TRACE(name);
        OplRenderer output(createOplEmulator(name, kOplNativeRateHz), kOplNativeRateHz);
        std::vector<int16_t> chip, line;
        output.onBuffer = [&](const int16_t* mono, int frames) { chip.insert(chip.end(), mono, mono + frames); };
        std::vector<int16_t> out(2 * buffer);
        auto play = [&](int buffers) {
            for (int i = 0; i < buffers; ++i) {
                output.render(out.data(), buffer, 2);
                for (int f = 0; f < buffer; ++f) line.push_back(out[2 * static_cast<size_t>(f)]);
            }
        };
        writeAll(output, held);
        play(kOplNativeRateHz / 2 / buffer);  // half a second of the held note
        int loudest = 0;
        for (int16_t s : line) loudest = std::max(loudest, std::abs(static_cast<int>(s)));
        EXPECT_GT(loudest, 1000);
        const size_t stopAt = line.size();
        writeAll(output, stop);
        int buffersToRest = 0;
        while (output.chipRunning() && buffersToRest < 2 * kOplNativeRateHz / buffer) {
            play(1);
            ++buffersToRest;
        }
        // Within a second of the buffer that carried the writes.
        EXPECT_LE(buffersToRest * buffer, kOplNativeRateHz + buffer);
        EXPECT_FALSE(output.chipRunning());
        play(20);
        EXPECT_TRUE(output.atRest());

        // The chip's own output stood still from a few frames after the
        // writes on (Nuked's pipeline takes 24), at a level that a real
        // card's coupling would not have passed on.
        size_t frozenFrom = stopAt + 32;
        int16_t frozen = chip[frozenFrom];
        EXPECT_TRUE(std::all_of(chip.begin() + static_cast<long>(frozenFrom), chip.end(),
                                [&](int16_t s) { return s == frozen; }));
        // What the line gives: below hearing within 0.25 s (the time
        // constant of the coupling times the log of the level), silence
        // once the chip rests.
        size_t quietFrom = line.size();
        for (size_t i = line.size(); i-- > stopAt;) {
            if (std::abs(line[i]) > 8) break;
            quietFrom = i;
        }
        EXPECT_LE(static_cast<double>(quietFrom - stopAt) / kOplNativeRateHz, 0.25) << "frozen at " << frozen;
        EXPECT_TRUE(std::all_of(line.end() - 20 * buffer, line.end(), [](int16_t s) { return s == 0; }));

        // The next play wakes the chip.
        writeAll(output, held);
        play(1);
        EXPECT_TRUE(output.chipRunning());
        EXPECT_FALSE(output.atRest());
    }
}

TEST(SdlSound, TheDefaultEffectSoundsInTheFirstBufferAfterItsWrites) {
    for (const char* name : {"nuked", "mame", "woody"}) {
        OplRenderer output(createOplEmulator(name, kOplNativeRateHz), kOplNativeRateHz);
        HeadlessBackend machine;
        useBackend(&machine);
        fillChannelRegisterMap();
        initEffectTable();
        playRegisterString(encodeEffect(0));
        useBackend(nullptr);
        for (const auto& w : chipWrites(machine))
            output.writeRegister(static_cast<uint8_t>(w.reg), static_cast<uint8_t>(w.value));
        std::vector<int16_t> out(2 * 512);
        output.render(out.data(), 512, 2);
        int loudest = 0;
        for (int16_t s : out) loudest = std::max(loudest, std::abs(static_cast<int>(s)));
        EXPECT_GT(loudest, 100) << name;
    }
}

// SDL's dummy audio driver: a device that asks for its buffers at their pace
// and plays them nowhere.
class DummyAudio : public ::testing::Test {
protected:
    void SetUp() override {
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        ASSERT_EQ(SDL_Init(0), 0);
    }
    void TearDown() override { SDL_Quit(); }
};

// The audio device goes while the chip rests and comes back at the next
// write, which the chip receives; the chip's state is kept meanwhile.
TEST_F(DummyAudio, TheDeviceIsLetGoWhileTheChipRestsAndTheNextWriteIsPlayed) {
    {
        DesktopSound sound;
        sound.writeRegister({0x40, 0x3F});  // before the device: kept
        std::vector<std::string> warnings;
        sound.open(&warnings);
        ASSERT_TRUE(warnings.empty()) << warnings.front();
        ASSERT_TRUE(sound.deviceOpen());
        EXPECT_EQ(sound.bufferFrames(), 128);
        OplRenderer* chip = sound.renderer();
        sound.letGoWhileResting();
        EXPECT_TRUE(sound.deviceOpen());  // the write has not been played yet
        // A silent chip rests a second after the write.
        for (int i = 0; i < 300 && !chip->atRest(); ++i) SDL_Delay(10);
        ASSERT_TRUE(chip->atRest());
        uint64_t played = chip->buffersRendered();
        sound.letGoWhileResting();
        if (!sound.letsGoAtRest()) {
            sound.finish();
            GTEST_SKIP() << "the dummy device took longer than a buffer to start (a loaded machine)";
        }
        EXPECT_FALSE(sound.deviceOpen());
        SDL_Delay(30);
        EXPECT_EQ(chip->buffersRendered(), played);  // nothing wakes

        std::vector<OplWrite> play = editorWrites([] { playRegisterString(encodeEffect(0)); });
        for (const auto& w : play) sound.writeRegister(w);
        EXPECT_TRUE(sound.deviceOpen());
        EXPECT_EQ(sound.deviceOpens(), 2);
        // Within the first two buffers of the device (the first may have
        // been made while the writes after the first were still coming).
        for (int i = 0; i < 2000 && (chip->writesWaiting() || chip->buffersRendered() < played + 2); ++i) SDL_Delay(1);
        EXPECT_GT(chip->lastWritesBuffer(), played);
        EXPECT_LE(chip->lastWritesBuffer(), played + 2);
        EXPECT_FALSE(chip->writesWaiting());
        EXPECT_TRUE(chip->chipRunning());
        sound.finish();
    }
}

// A device that has to stay open (slow to start, as PulseAudio's is) is
// opened once more with longer buffers the first time the chip rests, and
// the next write is still played.
TEST_F(DummyAudio, ADeviceThatStaysOpenGetsLongerBuffersAtTheFirstRest) {
    DesktopSound sound;
    std::vector<std::string> warnings;
    sound.open(&warnings);
    ASSERT_TRUE(warnings.empty()) << warnings.front();
    sound.treatAsSlowToStart();
    OplRenderer* chip = sound.renderer();
    EXPECT_EQ(sound.bufferFrames(), 128);
    // A note that holds at full level for as long as its key is on: the
    // chip cannot rest while it sounds, however slow the machine.
    for (OplWrite w : std::vector<OplWrite>{{0x63, 0xF0}, {0x83, 0x0F}, {0x43, 0x00}, {0xA0, 0x40}, {0xB0, 0x35}})
        sound.writeRegister(w);
    for (int i = 0; i < 2000 && (chip->writesWaiting() || !chip->chipRunning()); ++i) SDL_Delay(1);
    sound.letGoWhileResting();
    EXPECT_EQ(sound.deviceOpens(), 1);  // not at rest
    sound.writeRegister({0xB0, 0x15});  // key off: the note ends at once, the chip rests a second later
    for (int i = 0; i < 2000 && chip->writesWaiting(); ++i) SDL_Delay(1);
    for (int i = 0; i < 300 && !chip->atRest(); ++i) SDL_Delay(10);
    ASSERT_TRUE(chip->atRest());
    sound.letGoWhileResting();
    sound.letGoWhileResting();
    EXPECT_TRUE(sound.deviceOpen());
    EXPECT_EQ(sound.deviceOpens(), 2);  // once more, and only once
    EXPECT_EQ(sound.bufferFrames(), 256);
    uint64_t played = chip->buffersRendered();
    std::vector<OplWrite> play = editorWrites([] { playRegisterString(encodeEffect(0)); });
    for (const auto& w : play) sound.writeRegister(w);
    // A real slow device may take half a second to get going again.
    for (int i = 0; i < 2000 && (chip->writesWaiting() || chip->buffersRendered() < played + 2); ++i) SDL_Delay(1);
    EXPECT_FALSE(chip->writesWaiting());
    EXPECT_TRUE(chip->chipRunning());
    EXPECT_EQ(sound.deviceOpens(), 2);
    sound.finish();
}

TEST(SdlSound, TheEmulatorIsNamedInAnyCase) {
    struct Case {
        const char* value;
        const char* chosen;
        bool warned;
    };
    const Case cases[] = {
        {nullptr, "nuked", false},
        {"", "nuked", false},
        {"nuked", "nuked", false},
        {"MAME", "mame", false},
        {"Woody", "woody", false},
        {"NuKeD", "nuked", false},
        {"opl3", "nuked", true},
        {"mame ", "nuked", true},
        {"nuked-opl2", "nuked-opl2", false},
        {"Woody-OPL2", "woody-opl2", false},
        {"mame-opl2", "mame-opl2", false},
        {"opl2", "nuked", true},
        {"-opl2", "nuked", true},
        {"nuked-opl2-opl2", "nuked", true},
        {"nuked-opl3", "nuked", true},
    };
    for (const Case& c : cases) {
        std::string warning;
        OplSinkChoice choice = desktopOplChoice(c.value, &warning);
        EXPECT_TRUE(choice.emulated);
        EXPECT_EQ(choice.emulator, c.chosen) << (c.value ? c.value : "(unset)");
        EXPECT_EQ(!warning.empty(), c.warned) << warning;
    }
    std::string warning;
    desktopOplChoice("Opl3", &warning);
    EXPECT_EQ(warning,
              "sfxed: unknown OPL emulator \"Opl3\" in SFXED_OPL (nuked, mame or woody, with -opl2 for a plain OPL2); "
              "using nuked");
}
