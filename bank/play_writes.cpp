#include "bank/play_writes.h"

const char* const kChannelRegisterRows[kChannelCount] = {
    "&hB0&h20&h23&h40&h43&h60&h63&h80&h83&hA0&HBD&HC0&HE0&HE3&hB0",
    "&hB1&h21&h24&h41&h44&h61&h64&h81&h84&hA1&HBD&HC1&HE1&HE4&hB1",
    "&hB2&h22&h25&h42&h45&h62&h65&h82&h85&hA2&HBD&HC2&HE2&HE5&hB2",
    "&hB3&h28&h2B&h48&h4B&h68&h6B&h88&h8B&hA3&HBD&HC3&HE8&HEB&hB3",
    "&hB4&h29&h2C&h49&h4C&h69&h6C&h89&h8C&hA4&HBD&HC4&HE9&HEC&hB4",
    "&hB5&h2A&h2D&h4A&h4D&h6A&h6D&h8A&h8D&hA5&HBD&HC5&HEA&HED&hB5",
    "&hB6&h30&h33&h50&h53&h70&h73&h90&h93&hA6&HBD&HC6&HF0&HF3&hB6",
    "&hB7&h31&h34&h51&h54&h71&h74&h91&h94&hA7&HBD&HC7&HF1&HF4&hB7",
    "&hB8&h32&h35&h52&h55&h72&h75&h92&h95&hA8&HBD&HC8&HF2&HF5&hB8",
};

const std::string* filledChannelRegisterMap() {
    static const std::string map[kChannelCount] = {
        kChannelRegisterRows[0], kChannelRegisterRows[1], kChannelRegisterRows[2],
        kChannelRegisterRows[3], kChannelRegisterRows[4], kChannelRegisterRows[5],
        kChannelRegisterRows[6], kChannelRegisterRows[7], kChannelRegisterRows[8],
    };
    return map;
}

RegisterWrites registerWritesOn(const std::string map[kChannelCount], const RegisterString& s) {
    RegisterWrites result{0, {}};
    int16_t c = tokenValue(tokenWindow(s, kChannelTokenPosition));
    // A channel outside 0 to 8 (only a hand-edited bank holds one) has no
    // row of registers: nothing is written.
    if (c < 0 || c >= kChannelCount) return result;
    const std::string& row = map[c];
    for (int i = 1; i <= kRegisterTokens; ++i) {
        int p = tokenPosition(i);
        result.writes[result.count++] = {static_cast<uint8_t>(tokenValue(tokenWindow(row, p)) & 0xFF),
                                         static_cast<uint8_t>(tokenValue(tokenWindow(s, p)) & 0xFF)};
    }
    return result;
}

std::vector<OplWrite> recordWrites(const EffectRecord& record) {
    RegisterWrites w = registerWritesOn(filledChannelRegisterMap(), encodeRecord(record));
    return std::vector<OplWrite>(w.writes, w.writes + w.count);
}

PlayValues playValues(const RegisterString& s) {
    PlayValues values;
    for (int i = 1; i <= kRegisterTokens; ++i)
        values[i - 1] = static_cast<uint8_t>(tokenValue(tokenWindow(s, tokenPosition(i))) & 0xFF);
    return values;
}

OplVoiceRegisters voiceRegistersOf(const PlayValues& v) {
    OplVoiceRegisters r;
    r.character[kModulator] = v[playModCharacter];
    r.character[kCarrier] = v[playCarCharacter];
    r.level[kModulator] = v[playModLevel];
    r.level[kCarrier] = v[playCarLevel];
    r.attackDecay[kModulator] = v[playModAttackDecay];
    r.attackDecay[kCarrier] = v[playCarAttackDecay];
    r.sustainRelease[kModulator] = v[playModSustainRelease];
    r.sustainRelease[kCarrier] = v[playCarSustainRelease];
    r.wave[kModulator] = v[playModWave];
    r.wave[kCarrier] = v[playCarWave];
    r.frequencyLow = v[playFrequencyLow];
    r.keyBlock = v[playKeyOn];
    r.feedbackConnection = v[playFeedbackConnection];
    r.rhythm = v[playRhythm];
    return r;
}

std::vector<OplWrite> exportWrites(const std::vector<OplWrite>& play, bool asPlayed) {
    std::vector<OplWrite> writes;
    if (!asPlayed) writes.push_back(kWaveSelectEnable);
    writes.insert(writes.end(), play.begin(), play.end());
    return writes;
}

unsigned recordLengthMs(const EffectRecord& record) {
    if (recordWrites(record).empty()) return 0;
    return wholeLengthMs(soundLengthMs(voiceOfPlay(playValues(encodeRecord(record)))));
}
