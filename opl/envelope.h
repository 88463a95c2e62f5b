// The OPL2's envelope times and pitches worked out from its registers, as
// plain functions of register fields: no chip, no bank, no sound.
//
// An operator's envelope, as the chip runs it for an effect: at key-on it
// attacks from silence to full level at the attack rate; then it decays at
// the decay rate to the sustain level; then, since every effect writes the
// EG-type bit as 0 and is never keyed off, it goes on from the sustain
// level down to silence at the release rate. A rate of 0 holds the
// envelope where it is: attack 0 never starts, decay 0 stays at full level,
// release 0 stays at the sustain level.
#pragma once

#include <string>

#include "opl/chip_facts.h"
// The envelope's whole range, from full level to its end.
constexpr double kEnvelopeRangeDb = 96.0;

// The rate the envelope runs at for a rate register value (0 to 15): 4 times
// the value plus the key-scale offset of the note, at most 63; 0 for 0. The
// offset is block * 2 + bit 9 of the F-number (bit 8 when the note-select
// bit of 0x08 is set, which an effect never sets), divided by 4 unless the
// KSR bit is set.
int effectiveRate(int rate, int block, int frequencyNumber, bool keyScaleRate = false);

// The attack's time from silence to full level at an effective rate, in ms;
// infinite for the rates 0 to 3 (never starts), 0 for 60 to 63 (at once).
double attackTimeMs(int effectiveRate);
// The time the decay or the release takes for the envelope's whole range
// (kEnvelopeRangeDb) at an effective rate, in ms; infinite for 0 to 3. The
// envelope falls at an even number of dB per ms, so a part of the range
// takes its share of this time.
double fullDecayTimeMs(int effectiveRate);

// The attenuation of a sustain level (0 to 15): 3 dB a step, and 93 dB for 15.
double sustainLevelDb(int sustain);

// The envelope registers of one operator and the note it plays.
struct EnvelopeSetting {
    int attack = 0, decay = 0, sustain = 0, release = 0;  // 0 to 15 each
    int block = 0, frequencyNumber = 0;                   // of the channel
    bool keyScaleRate = false;                            // KSR bit of 0x20
    bool sustained = false;  // EG-type bit of 0x20: hold the sustain level while the key is down
};

// The three phases of an envelope after key-on, in ms. A phase that never
// ends is infinite, and the phases after it do not come (they are infinite
// too).
struct EnvelopeTimes {
    double attackMs;   // key-on to full level
    double decayMs;    // full level to the sustain level
    double releaseMs;  // sustain level to the end of the envelope
    double sustainDb;  // the sustain level's attenuation
};
EnvelopeTimes envelopeTimes(const EnvelopeSetting& setting);

// Where an envelope stays for ever, if it does.
enum class EnvelopeHold {
    none,            // it ends by itself
    neverStarts,     // attack rate 0: silent
    atFullLevel,     // decay rate 0 above a sustain level of 0
    atSustainLevel,  // release rate 0 (or the EG-type bit) at a sustain level below 15
};
EnvelopeHold envelopeHold(const EnvelopeSetting& setting);

// The factor of a multiplier register value (0 to 15): 0.5, 1, 2, ... 10,
// 10, 12, 12, 15, 15.
double multiplierFactor(int multiplier);
// An operator's frequency: F-number * 49716 / 2^(20 - block) times the
// multiplier's factor, in Hz.
double operatorFrequencyHz(int frequencyNumber, int block, int multiplier);

// The equal-tempered note nearest to a frequency (A4 = 440 Hz), with how far
// the frequency lies from it.
struct NearestNote {
    std::string name;  // "A4", "C#5"; empty for a frequency of 0 or below
    int midiNumber;    // 69 for A4
    double cents;      // -50 to +50
};
NearestNote nearestNote(double hz);
