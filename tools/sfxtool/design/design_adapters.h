// What the sound-design commands take from the rest of sfxtool: the writes
// and the render of one play of a record, and the envelope of each of its
// operators.
#pragma once

#include <string>
#include <vector>

#include "opl/opl_write.h"
#include "bank/effect_record.h"
#include "opl/envelope.h"
#include "tools/sfxtool/render/render.h"
#include "tools/sfxtool/design/spectrum.h"

// False when the record can never make a sound: its channel is not 0 to 8,
// or no operator that is heard has an attack rate above 0.
bool recordCanSound(const EffectRecord& r);

// One play of the record on a fresh chip, as `sfxtool wav` renders it;
// seconds 0 renders until the sound has ended. False for an unknown emulator.
bool renderRecord(const EffectRecord& r, const std::string& emulator, int rateHz, double seconds, EffectSound* out);

// The samples at full scale +-1.
MonoSound monoOf(const EffectSound& sound);

// The envelope of each operator of a play, as `sfxtool info` works it out
// from the chip's rate tables and the note.
struct OperatorEnvelope {
    EnvelopeTimes times;
    EnvelopeHold hold;
};
struct EnvelopePhases {
    OperatorEnvelope modulator, carrier;
};
EnvelopePhases envelopePhasesOf(const EffectRecord& r);

// The frequency of the carrier: frequencyNumber x 49716 / 2^(20 - octave)
// times its multiplier's factor.
double carrierHz(const EffectRecord& r);
