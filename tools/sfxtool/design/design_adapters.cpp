#include "tools/sfxtool/design/design_adapters.h"

#include "bank/play_writes.h"

bool recordCanSound(const EffectRecord& r) {
    std::vector<OplWrite> writes = recordWrites(r);
    return !writes.empty() && whyWritesAreSilent(writes).empty();
}

bool renderRecord(const EffectRecord& r, const std::string& emulator, int rateHz, double seconds, EffectSound* out) {
    return renderWrites(recordWrites(r), emulator, rateHz, seconds, out);
}

MonoSound monoOf(const EffectSound& sound) {
    MonoSound m;
    m.rateHz = sound.rateHz;
    m.samples.reserve(sound.samples.size());
    for (int16_t s : sound.samples) m.samples.push_back(static_cast<float>(s) / 32768.0f);
    return m;
}

namespace {
OperatorEnvelope envelopeOf(const EffectRecord& r, int attack, int decay, int sustain, int release) {
    // The editor writes the KSR and EG-type bits as 0.
    EnvelopeSetting s{attack, decay, sustain, release, r.octave, r.frequencyNumber, false, false};
    return {envelopeTimes(s), envelopeHold(s)};
}
}  // namespace

EnvelopePhases envelopePhasesOf(const EffectRecord& r) {
    return {envelopeOf(r, r.modAttack, r.modDecay, r.modSustain, r.modRelease),
            envelopeOf(r, r.carAttack, r.carDecay, r.carSustain, r.carRelease)};
}

double carrierHz(const EffectRecord& r) { return operatorFrequencyHz(r.frequencyNumber, r.octave, r.carMultiplier); }
