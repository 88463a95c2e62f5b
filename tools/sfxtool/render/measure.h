// What a render of an effect measures: how long it is heard, how loud it
// peaks and how loud it sounds (EBU R128, through libebur128).
#pragma once

#include "tools/sfxtool/render/render.h"

struct SoundMeasures {
    double lengthSeconds = 0;    // from the start to the last sample louder than kSilenceLevel
    bool stillSounding = false;  // still louder than that when the render stopped
    int peak = 0;                // the largest magnitude of a sample, of 32767
    double peakDbfs = 0;         // the same in dB of full scale; -infinity for silence
    // EBU R128 integrated loudness in LUFS, of the sound heard from both
    // speakers (libebur128's dual mono, as the desktop plays the chip);
    // -infinity when nothing passes the gate. A sound shorter than one
    // gating block (0.4 s) is measured padded with silence to 0.4 s.
    double loudnessLufs = 0;
};

// A lack of memory, libebur128's too, throws std::bad_alloc.
SoundMeasures measureSound(const EffectSound& sound);
