#include "tools/sfxtool/render/play_writes.h"

#include "sound/chip.h"
#include "sound/register_string.h"

namespace {
std::vector<OplWrite> writesOf(const RegisterString& s) {
    RegisterWrites w = registerWritesOn(filledChannelRegisterMap(), s);
    return std::vector<OplWrite>(w.writes, w.writes + w.count);
}
}  // namespace

std::vector<OplWrite> recordWrites(const EffectRecord& record) { return writesOf(encodeRecord(record)); }

std::vector<OplWrite> effectWrites(int effect) { return writesOf(encodeEffect(static_cast<int16_t>(effect))); }

PlayValues playValues(const RegisterString& s) {
    PlayValues values;
    for (int i = 1; i <= kRegisterTokens; ++i)
        values[i - 1] = static_cast<uint8_t>(tokenValue(tokenWindow(s, tokenPosition(i))) & 0xFF);
    return values;
}

std::vector<OplWrite> exportWrites(const std::vector<OplWrite>& play, bool asPlayed) {
    std::vector<OplWrite> writes;
    if (!asPlayed) writes.push_back(kWaveSelectEnable);
    writes.insert(writes.end(), play.begin(), play.end());
    return writes;
}
