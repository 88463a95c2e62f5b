// A plain OPL2 over each emulator: wave selects count only while bit 5 of
// 0x01 is set, at the moment they are written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bank/play_writes.h"
#include "opl/opl_emulator.h"
#include "opl/plain_opl2.h"
#include "sound/chip.h"
#include "sound/effect_table.h"
#include "sound/register_string.h"
#include "support/test_support.h"

namespace {

// An emulator that only notes what reaches it.
class Recorder : public OplEmulator {
public:
    explicit Recorder(std::vector<OplWrite>* log) : log(log) {}
    void reset() override { log->push_back({0xFF, 0xFF}); }
    void write(int reg, int value) override {
        log->push_back({static_cast<uint8_t>(reg), static_cast<uint8_t>(value)});
    }
    void generate(int16_t* mono, int frames) override { std::fill(mono, mono + frames, 0); }
    const char* name() const override { return "recorder"; }

private:
    std::vector<OplWrite>* log;
};

// The default effect with the carrier's wave form set, its writes after
// the init write or without it.
std::vector<OplWrite> effectWithWave(int wave, bool init) {
    initEffectTable();
    EffectRecord e = EffectTable[0];
    e.carWaveForm = static_cast<int16_t>(wave);
    e.modWaveForm = static_cast<int16_t>(wave == 0 ? 0 : 1);
    return exportWrites(recordWrites(e), !init);
}

std::vector<int16_t> render(const std::string& emulator, const std::vector<OplWrite>& writes) {
    std::unique_ptr<OplEmulator> chip = createOplEmulator(emulator, kOplNativeRateHz);
    EXPECT_NE(chip, nullptr) << emulator;
    if (!chip) return {};
    chip->reset();
    for (const OplWrite& w : writes) chip->write(w.reg, w.value);
    std::vector<int16_t> samples(kOplNativeRateHz / 5);
    chip->generate(samples.data(), static_cast<int>(samples.size()));
    return samples;
}

}  // namespace

TEST(PlainOpl2, TakesAWaveSelectOnlyWhileTheBitIsSetWhenItIsWritten) {
    std::vector<OplWrite> log;
    PlainOpl2 chip(std::make_unique<Recorder>(&log));
    EXPECT_STREQ(chip.name(), "recorder-opl2");
    chip.write(0xE0, 2);  // lost: the bit is clear after a reset
    chip.write(0x20, 0x21);
    chip.write(0x01, 0x20);
    chip.write(0xE3, 0xFF);  // taken, two bits of it
    chip.write(0xF5, 1);
    chip.write(0x01, 0x00);  // the wave forms taken stay
    chip.write(0xE3, 1);     // lost: E3 keeps 3
    chip.write(0xE0, 3);     // lost
    chip.write(0x1E0, 3);    // the OPL2 sees the low byte of the address: lost too
    chip.write(0x01, 0xFF);
    chip.write(0xE8, 6);
    chip.reset();
    chip.write(0xE0, 1);  // lost again
    // A write the chip loses goes on as the wave form kept, so that the
    // emulator sees every write.
    const std::vector<OplWrite> expected = {{0xE0, 0x00}, {0x20, 0x21}, {0x01, 0x20}, {0xE3, 0x03}, {0xF5, 0x01},
                                            {0x01, 0x00}, {0xE3, 0x03}, {0xE0, 0x00}, {0xE0, 0x00}, {0x01, 0xFF},
                                            {0xE8, 0x02}, {0xFF, 0xFF}, {0xE0, 0x00}};
    EXPECT_EQ(log, expected);
}

// Without 0x01 a wave form plays as the sine of wave form 0; with it as
// itself, as on the emulator alone (an OPL3 or Woody plays it either way,
// MAME's YM3812 only with the init write).
TEST(PlainOpl2, PlaysWaveFormsOnlyAfterTheInitWrite) {
    for (const char* emulator : {"nuked", "woody", "mame"}) {
        SCOPED_TRACE(emulator);
        std::string opl2 = std::string(emulator) + kPlainOpl2Suffix;
        std::vector<int16_t> sine = render(emulator, effectWithWave(0, false));
        for (int wave = 1; wave <= 3; ++wave) {
            SCOPED_TRACE(wave);
            std::vector<int16_t> asPlayed = render(opl2, effectWithWave(wave, false));
            std::vector<int16_t> initFirst = render(opl2, effectWithWave(wave, true));
            EXPECT_EQ(asPlayed, sine);
            EXPECT_NE(initFirst, sine);
            EXPECT_EQ(initFirst, render(emulator, effectWithWave(wave, true)));
            if (std::string(emulator) == "mame")
                EXPECT_EQ(render(emulator, effectWithWave(wave, false)), sine);
            else
                EXPECT_EQ(render(emulator, effectWithWave(wave, false)), initFirst);
        }
    }
    EXPECT_EQ(createOplEmulator("opl2", kOplNativeRateHz), nullptr);
    EXPECT_EQ(createOplEmulator("-opl2", kOplNativeRateHz), nullptr);
    EXPECT_EQ(createOplEmulator("nuked-opl3", kOplNativeRateHz), nullptr);
    EXPECT_EQ(oplEmulatorOf("woody-opl2"), "woody");
    EXPECT_EQ(oplEmulatorOf("woody"), "woody");
}

// sfxtool wav --chip opl2: a sine with --as-played, the wave form with the
// init write an export holds; the OPL3 the editor was made on plays the
// wave form either way.
TEST(PlainOpl2, WavOfAnOpl2PlaysTheWaveFormOnlyWithTheInitWrite) {
    ScratchDir dir;
    std::vector<std::string> sine(26, kZeroLine), wave(26, kZeroLine);
    sine[0] = kDefaultLine0;
    wave[0] = std::string(kDefaultLine0).replace(52, 4, "&H02");  // the carrier's wave form 2
    dir.write("SINE.SFX", bankText(sine));
    dir.write("WAVE.SFX", bankText(wave));
    auto wav = [&](const std::string& bank, const std::string& options) {
        std::string out = dir.file("out.wav");
        EXPECT_EQ(runSfxtool("wav " + dir.file(bank) + " 0 " + out + " --seconds 0.3 " + options), 0) << options;
        return dir.read("out.wav");
    };
    for (const char* emulator : {"nuked", "woody"}) {
        SCOPED_TRACE(emulator);
        std::string e = std::string("--emulator ") + emulator;
        std::string sineWav = wav("SINE.SFX", e);
        EXPECT_EQ(wav("WAVE.SFX", e + " --chip opl2 --as-played"), sineWav);
        std::string waveWav = wav("WAVE.SFX", e + " --chip opl2");
        EXPECT_NE(waveWav, sineWav);
        EXPECT_EQ(wav("WAVE.SFX", e), waveWav);
        EXPECT_EQ(wav("WAVE.SFX", e + " --as-played"), waveWav);
        EXPECT_EQ(wav("WAVE.SFX", e + " --chip opl3"), waveWav);
    }
    EXPECT_NE(runSfxtool("wav " + dir.file("WAVE.SFX") + " 0 " + dir.file("x.wav") + " --chip opl4"), 0);
}
