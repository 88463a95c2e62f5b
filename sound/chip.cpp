#include "sound/chip.h"

#include "machine/module_reset.h"
#include "machine/platform.h"

std::string ChannelRegisterMap[kChannelCount];

namespace {
const ModuleReset reset("channel register map", [] {
    for (std::string& row : ChannelRegisterMap) row.clear();
});
}  // namespace

const char* const zeroRegisterString = "&h00&h00&h00&h00&h00&h00&h00&h00&h00&h00&H00&H00&H00&H00&h00";

void fillChannelRegisterMap() {
    for (int c = 0; c < kChannelCount; ++c) ChannelRegisterMap[c] = kChannelRegisterRows[c];
}

void writeChipRegister(int address, int value) {
    portWrite(kOplAddressPort, static_cast<uint8_t>(address & 0xFF));
    for (int i = 0; i < kReadsAfterAddress; ++i) portRead(kOplAddressPort);
    portWrite(kOplDataPort, static_cast<uint8_t>(value & 0xFF));
    for (int i = 0; i < kReadsAfterData; ++i) portRead(kOplAddressPort);
}

RegisterWrites registerWrites(const RegisterString& s) { return registerWritesOn(ChannelRegisterMap, s); }

// Original, "The Wave Form controls make no difference with SFXED_OPL=mame":
// nothing writes register 0x01, so the wave-select enable bit stays clear:
// a plain OPL2 (a real AdLib, or SFXED_OPL=mame) plays every wave form as a
// sine, while an OPL3 plays them.
void playRegisterString(const RegisterString& s) {
    RegisterWrites w = registerWrites(s);
    for (int16_t i = 0; i < w.count; ++i) writeChipRegister(w.writes[i].reg, w.writes[i].value);
}

void silenceAllChannels() {
    for (int c = 0; c < kChannelCount; ++c)
        for (int i = 1; i <= kRegisterTokens; ++i) {
            int p = tokenPosition(i);
            writeChipRegister(tokenValue(tokenWindow(ChannelRegisterMap[c], p)),
                              tokenValue(tokenWindow(zeroRegisterString, p)));
        }
}

void prepareMixer() {
    struct MixerStep {
        uint8_t index, value;
        int delayReads;
    };
    static const MixerStep steps[] = {
        {0x00, 0x00, 24},  // reset
        {0x26, 0xFF, 6},   // FM volume (SB Pro)
        {0x34, 0xF0, 6},   // FM volume left (SB16)
        {0x35, 0xF0, 6},   // FM volume right (SB16)
        {0x22, 0xFF, 6},   // master volume (SB Pro)
        {0x3D, 0x60, 6},   // input switches left (SB16)
        {0x3E, 0x60, 6},   // input switches right (SB16)
        {0x3C, 0x18, 6},   // output switches (SB16)
        {0x30, 0xF8, 6},   // master volume left (SB16)
    };
    // Original, "The mixer is set with reads of the OPL2's port between":
    // the delay reads go to the OPL2's status port, not to the mixer's, and
    // the master volume's right side is set only through 0x22.
    for (const auto& step : steps) {
        portWrite(kMixerIndexPort, step.index);
        for (int i = 0; i < step.delayReads; ++i) portRead(kOplAddressPort);
        portWrite(kMixerDataPort, step.value);
    }
}
