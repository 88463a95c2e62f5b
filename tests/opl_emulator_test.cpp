// The emulated chips behind SFXED_OPL and the exports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "opl/opl_emulator.h"
#include "sound/chip.h"
#include "sound/effect_table.h"
#include "sound/register_string.h"

namespace {

// The first 0.1 s of the default effect played with both wave forms set to
// wave, after an optional write of register 0x01.
std::vector<int16_t> played(const char* emulator, int wave, int register1) {
    std::unique_ptr<OplEmulator> chip = createOplEmulator(emulator, kOplNativeRateHz);
    EXPECT_NE(chip, nullptr) << emulator;
    if (!chip) return {};
    chip->reset();
    if (register1 >= 0) chip->write(0x01, register1);
    initEffectTable();
    EffectRecord e = EffectTable[0];
    e.modWaveForm = static_cast<int16_t>(wave);
    e.carWaveForm = static_cast<int16_t>(wave);
    const RegisterWrites w = registerWritesOn(filledChannelRegisterMap(), encodeRecord(e));
    for (int16_t i = 0; i < w.count; ++i) chip->write(w.writes[i].reg, w.writes[i].value);
    std::vector<int16_t> samples(kOplNativeRateHz / 10);
    chip->generate(samples.data(), static_cast<int>(samples.size()));
    return samples;
}

}  // namespace

// A plain OPL2 plays wave forms only once bit 5 of register 0x01 is set,
// which the editor never writes: on MAME's YM3812 the four sound alike, on
// the OPL3 (Nuked) and on Woody they differ.
TEST(OplEmulator, WaveFormsNeedTheWaveSelectBitOnThePlainOpl2) {
    for (const char* emulator : {"mame", "nuked", "woody"}) {
        const std::vector<int16_t> sine = played(emulator, 0, -1);
        for (int wave = 1; wave <= 3; ++wave) {
            const bool same = played(emulator, wave, -1) == sine;
            EXPECT_EQ(same, std::string(emulator) == "mame") << emulator << " wave form " << wave;
            EXPECT_NE(played(emulator, wave, 0x20), played(emulator, 0, 0x20)) << emulator << " wave form " << wave;
        }
    }
}
