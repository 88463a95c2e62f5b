#include "tools/sfxtool/inspect/findings.h"

#include <cmath>
#include <cstdio>

#include "bank/play_writes.h"
#include "tools/sfxtool/cli/arguments.h"
#include "tools/sfxtool/render/render.h"
#include "opl/voice.h"

namespace {

const char* const kOperatorName[2] = {"modulator", "carrier"};

std::string prefix(int effect) { return "effect " + std::to_string(effect) + ": "; }

// What a value of the shared register 0xBD does to every channel.
std::string rhythmMeaning(uint8_t v) {
    std::string text = std::string("deep tremolo ") + (v & 0x80 ? "on" : "off") + ", deep vibrato " +
                       (v & 0x40 ? "on" : "off") + " for every channel, rhythm mode ";
    return text + (v & 0x20 ? "on (channels 6 to 8 become drums)" : "off (the drums of a game's music stop)");
}

std::string decibels(double db) {
    char text[32];
    std::snprintf(text, sizeof text, "%g dB", db);
    return text;
}

}  // namespace

const char* findingKindName(FindingKind kind) {
    static const char* const kNames[kFindingKindCount] = {"wave-form",  "rhythm-register", "cannot-sound",
                                                          "never-ends", "out-of-range",    "shared-channel"};
    return kNames[static_cast<int>(kind)];
}

std::vector<Finding> recordFindings(const EffectRecord& record, int effect) {
    std::vector<Finding> found;
    auto add = [&](FindingKind kind, const std::string& text) {
        found.push_back({effect, kind, prefix(effect) + text});
    };
    RegisterString s = encodeRecord(record);
    std::vector<OplWrite> writes = recordWrites(record);
    OplVoice voice = voiceOfPlay(playValues(s));
    std::string silent = writes.empty() ? "its channel " + std::to_string(record.channel) +
                                              " is not one of the chip's channels 0 to 8, so a play writes nothing"
                                        : whyWritesAreSilent(writes);

    if (silent.empty())
        for (int op = 0; op < 2; ++op) {
            const OplOperator& o = voice.op[op];
            // An operator whose attack never starts gives nothing to shape.
            if (o.waveForm == 0 || envelopeHold(envelopeOf(voice, op)) == EnvelopeHold::neverStarts) continue;
            add(FindingKind::waveForm, "the " + std::string(kOperatorName[op]) + " uses wave form " +
                                           std::to_string(o.waveForm) +
                                           ": an OPL2 plays it as a sine unless 0x01 = 0x20 was written first "
                                           "(the exports write it, not with --as-played)");
        }
    for (const OplWrite& w : writes)
        if (w.reg == 0xBD) {
            char value[8];
            std::snprintf(value, sizeof value, "0x%02X", w.value);
            add(FindingKind::rhythmRegister,
                std::string("writes 0xBD = ") + value + ", which all channels share: " + rhythmMeaning(w.value));
        }
    if (!silent.empty()) add(FindingKind::cannotSound, "cannot sound: " + silent);

    if (silent.empty()) {
        std::string holds;
        for (int op = 0; op < 2; ++op) {
            if (!isHeard(voice, op)) continue;
            const OplOperator& o = voice.op[op];
            std::string what;
            switch (envelopeHold(envelopeOf(voice, op))) {
            case EnvelopeHold::atFullLevel: what = "decay rate 0 holds it at full level"; break;
            case EnvelopeHold::atSustainLevel:
                what = "release rate 0 holds it at sustain level " + std::to_string(o.sustain) + " (" +
                       decibels(-sustainLevelDb(o.sustain)) + ")";
                break;
            default: continue;
            }
            holds += (holds.empty() ? "the " : "; the ") + std::string(kOperatorName[op]) + "'s " + what;
        }
        if (!holds.empty())
            add(FindingKind::neverEnds, "never ends by itself: " + holds +
                                            "; only Stop Fx or another play on channel " +
                                            std::to_string(record.channel) + " ends it");
    }

    for (int k = 1; k <= kFieldCount; ++k) {
        int16_t v = effectField(record, k), limit = static_cast<int16_t>(fieldMaximum(k));
        if (v >= 0 && v <= limit) continue;
        add(FindingKind::outOfRange, std::string(kFieldNames[k - 1]) + " is " + std::to_string(v) +
                                         ", outside its control's range 0 to " + std::to_string(limit) +
                                         " (a hand-edited bank)");
    }
    return found;
}

std::vector<Finding> bankFindings(const Bank& bank, int only) {
    auto effect = [&bank](int n) -> const EffectRecord& { return bank[n]; };
    std::vector<bool> counted(kEffectCount);
    for (int n = 0; n < kEffectCount; ++n) counted[n] = n == only || !recordIsEmpty(effect(n));
    std::vector<Finding> found;
    for (int n = 0; n < kEffectCount; ++n) {
        if (!counted[n] || (only >= 0 && n != only)) continue;
        std::vector<Finding> own = recordFindings(effect(n), n);
        // Two effects on one channel: a play of either releases the key of
        // the other and writes its own registers over it.
        std::vector<std::string> others;
        int channel = effect(n).channel;
        if (channel >= 0 && channel < kChannelCount)
            for (int m = 0; m < kEffectCount; ++m)
                if (m != n && counted[m] && effect(m).channel == channel) others.push_back(std::to_string(m));
        if (!others.empty())
            own.push_back({n, FindingKind::sharedChannel,
                           prefix(n) + "shares channel " + std::to_string(channel) + " with effect" +
                               (others.size() > 1 ? "s " : " ") + listInWords(others) +
                               ": a play of one cuts the other off"});
        found.insert(found.end(), own.begin(), own.end());
    }
    return found;
}
