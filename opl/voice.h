// What the chip makes of the registers of one channel: one two-operator
// voice, field by field as the OPL2 reads its registers (opl/chip_facts.h).
#pragma once

#include <cstdint>

#include "opl/envelope.h"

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

// The registers a voice is read from: of each operator (kModulator,
// kCarrier) its 0x20, 0x40, 0x60, 0x80 and 0xE0, and the channel's 0xA0,
// 0xB0, 0xC0 and the shared 0xBD.
struct OplVoiceRegisters {
    uint8_t character[2], level[2], attackDecay[2], sustainRelease[2], wave[2];
    uint8_t frequencyLow, keyBlock, feedbackConnection, rhythm;
};
OplVoice voiceOf(const OplVoiceRegisters& registers);

// An operator is heard when it reaches the output: the carrier always, the
// modulator when the connection is additive.
bool isHeard(const OplVoice& voice, int op);
// The operator's envelope registers with the note of the voice.
EnvelopeSetting envelopeOf(const OplVoice& voice, int op);
// The pitch of an operator, in Hz.
double operatorHz(const OplVoice& voice, int op);
// How long the voice sounds after its key-on, by the envelope rates: until
// every operator that is heard and starts has reached the end of its
// envelope (or sits silent at sustain level 15); infinite when one holds a
// level for ever, 0 when none starts.
double soundLengthMs(const OplVoice& voice);
// A length in whole ms, rounded up, as a header and the DOS player hold
// it: at most kLengthForever - 1, and kLengthForever for an infinite one.
constexpr unsigned kLengthForever = 0xFFFF;
unsigned wholeLengthMs(double ms);
