// What the chip makes of the 15 register values of a play: one two-operator
// voice, field by field as the OPL2 reads its registers.
#pragma once

#include "opl/envelope.h"
#include "bank/play_writes.h"

struct OplOperator {
    bool tremolo, vibrato, sustained, keyScaleRate;  // 0x20: bits 7, 6, 5, 4
    int multiplier;                                  // 0x20: bits 3-0
    int keyScaleLevel, attenuation;                  // 0x40: bits 7-6, 5-0
    int attack, decay;                               // 0x60: bits 7-4, 3-0
    int sustain, release;                            // 0x80: bits 7-4, 3-0
    int waveForm;                                    // 0xE0: bits 1-0 (an OPL2 reads no more)
    int waveRegister;                                // 0xE0: the whole byte
};

enum { kModulator = 0, kCarrier = 1 };

struct OplVoice {
    OplOperator op[2];  // kModulator, kCarrier
    int frequencyNumber, block;
    bool keyOn;
    int feedback;
    bool additive;  // connection 1: both operators are heard
    int rhythm;     // the value written to the shared 0xBD
};

OplVoice voiceOf(const PlayValues& values);

// An operator is heard when it reaches the output: the carrier always, the
// modulator when the connection is additive.
bool isHeard(const OplVoice& voice, int op);
// The operator's envelope registers with the note of the voice.
EnvelopeSetting envelopeOf(const OplVoice& voice, int op);
// The pitch of an operator, in Hz.
double operatorHz(const OplVoice& voice, int op);
