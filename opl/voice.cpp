#include "opl/voice.h"

#include "opl/chip_facts.h"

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
