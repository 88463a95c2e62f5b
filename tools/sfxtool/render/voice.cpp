#include "tools/sfxtool/render/voice.h"

namespace {
OplOperator operatorOf(uint8_t character, uint8_t level, uint8_t attackDecay, uint8_t sustainRelease, uint8_t wave) {
    OplOperator o;
    o.tremolo = (character & 0x80) != 0;
    o.vibrato = (character & 0x40) != 0;
    o.sustained = (character & 0x20) != 0;
    o.keyScaleRate = (character & 0x10) != 0;
    o.multiplier = character & 0x0F;
    o.keyScaleLevel = level >> 6;
    o.attenuation = level & 0x3F;
    o.attack = attackDecay >> 4;
    o.decay = attackDecay & 0x0F;
    o.sustain = sustainRelease >> 4;
    o.release = sustainRelease & 0x0F;
    o.waveForm = wave & 3;
    o.waveRegister = wave;
    return o;
}
}  // namespace

OplVoice voiceOf(const PlayValues& v) {
    OplVoice voice;
    voice.op[kModulator] = operatorOf(v[playModCharacter], v[playModLevel], v[playModAttackDecay],
                                      v[playModSustainRelease], v[playModWave]);
    voice.op[kCarrier] = operatorOf(v[playCarCharacter], v[playCarLevel], v[playCarAttackDecay],
                                    v[playCarSustainRelease], v[playCarWave]);
    voice.frequencyNumber = v[playFrequencyLow] | (v[playKeyOn] & 3) << 8;
    voice.block = (v[playKeyOn] >> 2) & 7;
    voice.keyOn = (v[playKeyOn] & 0x20) != 0;
    voice.feedback = (v[playFeedbackConnection] >> 1) & 7;
    voice.additive = (v[playFeedbackConnection] & 1) != 0;
    voice.rhythm = v[playRhythm];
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
