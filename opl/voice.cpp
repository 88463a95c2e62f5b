#include "opl/voice.h"

#include "opl/chip_facts.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
OplOperator operatorOf(uint8_t character, uint8_t level, uint8_t attackDecay, uint8_t sustainRelease, uint8_t wave) {
    OplOperator o;
    o.tremolo = (character & OplCharacterBits::tremolo) != 0;
    o.vibrato = (character & OplCharacterBits::vibrato) != 0;
    o.sustained = (character & OplCharacterBits::sustained) != 0;
    o.keyScaleRate = (character & OplCharacterBits::keyScaleRate) != 0;
    o.multiplier = character & OplCharacterBits::multiplier;
    o.keyScaleLevel = level >> 6;
    o.attenuation = level & OplLevelBits::attenuation;
    o.attack = attackDecay >> 4;
    o.decay = attackDecay & 0x0F;
    o.sustain = sustainRelease >> 4;
    o.release = sustainRelease & 0x0F;
    o.waveForm = wave & 3;
    o.waveRegister = wave;
    return o;
}
}  // namespace

OplVoice voiceOf(const OplVoiceRegisters& r) {
    OplVoice voice;
    for (int op : {kModulator, kCarrier})
        voice.op[op] = operatorOf(r.character[op], r.level[op], r.attackDecay[op], r.sustainRelease[op], r.wave[op]);
    voice.frequencyNumber = r.frequencyLow | (r.keyBlock & OplKeyBlockBits::frequencyHigh) << 8;
    voice.block = (r.keyBlock & OplKeyBlockBits::block) >> 2;
    voice.keyOn = (r.keyBlock & OplKeyBlockBits::keyOn) != 0;
    voice.feedback = (r.feedbackConnection & OplFeedbackBits::feedback) >> 1;
    voice.additive = (r.feedbackConnection & OplFeedbackBits::additive) != 0;
    voice.rhythm = r.rhythm;
    return voice;
}

bool isHeard(const OplVoice& voice, int op) { return op == kCarrier || voice.additive; }

EnvelopeSetting envelopeOf(const OplVoice& voice, int op) {
    const OplOperator& o = voice.op[op];
    EnvelopeSetting s;
    s.attack = o.attack;
    s.decay = o.decay;
    s.sustain = o.sustain;
    s.release = o.release;
    s.block = voice.block;
    s.frequencyNumber = voice.frequencyNumber;
    s.keyScaleRate = o.keyScaleRate;
    s.sustained = o.sustained;
    return s;
}

double operatorHz(const OplVoice& voice, int op) {
    return operatorFrequencyHz(voice.frequencyNumber, voice.block, voice.op[op].multiplier);
}

unsigned wholeLengthMs(double ms) {
    if (std::isinf(ms)) return kLengthForever;
    // The envelope's times are the rate tables' hundredths of a ms halved
    // up to 19 times, so two of them differ by 2e-8 ms or more; the error
    // of their sum in double precision is far below 1e-9 ms. Taking that
    // off first keeps a sum that is a whole number of ms from being
    // rounded up past it.
    return static_cast<unsigned>(std::min(std::ceil(ms - 1e-9), static_cast<double>(kLengthForever - 1)));
}

double soundLengthMs(const OplVoice& voice) {
    double longest = 0;
    for (int op = 0; op < 2; ++op) {
        if (!isHeard(voice, op)) continue;
        EnvelopeSetting s = envelopeOf(voice, op);
        switch (envelopeHold(s)) {
        case EnvelopeHold::neverStarts: continue;
        case EnvelopeHold::atFullLevel:
        case EnvelopeHold::atSustainLevel: return std::numeric_limits<double>::infinity();
        case EnvelopeHold::none: break;
        }
        EnvelopeTimes t = envelopeTimes(s);
        longest = std::max(longest, t.attackMs + t.decayMs + (std::isinf(t.releaseMs) ? 0 : t.releaseMs));
    }
    return longest;
}
