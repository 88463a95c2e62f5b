// The search for the effect whose render is nearest to a recording.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bank/effect_record.h"
#include "tools/sfxtool/design/distance.h"
#include "tools/sfxtool/design/spectrum.h"

struct MatchProgress {
    double seconds;   // since the search began
    long evaluated;   // candidates rendered and compared
    double distance;  // the best so far
};

struct MatchSettings {
    // The time the search may take, counted from `started` (its setup
    // included); infinite for none (then mostCandidates must be given).
    // Within a time the search does as many candidates as the machine
    // allows, so the same seed may then give another result.
    double budgetSeconds = 30;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    std::string emulator = "nuked";
    uint64_t seed = 1;
    // Threads that render candidates; 0 for one for each core this process
    // may run on. With MAME and Woody, whose chips share their state between
    // instances, each thread renders in a worker process of its own.
    int threads = 0;
    // Stop after this many candidates too (0: only the budget counts). The
    // candidates are made and taken in one order, whatever the number of
    // threads, so a limit of candidates gives the same result on any
    // machine and for any number of threads, and more of them never a
    // worse one.
    long mostCandidates = 0;
    // Wave forms 1 to 3 may be used (an OPL2 plays them as sines unless
    // 0x01 = 0x20 was written first, which the editor never writes).
    bool waveForms = false;
    // How many of the nearest distinct effects to keep (at least 1).
    int keep = 1;
    // Called on the calling thread about four times a second.
    std::function<void(const MatchProgress&)> progress;
};

struct MatchResult {
    EffectRecord best{};
    double distance = 0;
    // The nearest distinct effects, nearest first (best is the first).
    struct Kept {
        EffectRecord record;
        double distance;
    };
    std::vector<Kept> kept;
    long evaluated = 0;
    long renderedWhole = 0;  // of them: the rest went no further than the opening
    double seconds = 0;
    int threads = 1;
    // What of the recording was compared: its sound for soundSeconds (cut
    // at kMostComparedSeconds when it sounds longer), in frames of 10 ms.
    double comparedSeconds = 0;
    int comparedFrames = 0;
};

// Searches the 22 fields of the sound (the channel is where the effect is
// played, and stays `channel`; the wave forms stay 0 unless
// settings.waveForms) until the budget is spent. Candidates are rendered at
// the recording's rate for as long as its compared part (comparedPart).
// Returns false and *error for an unknown emulator or a recording that
// holds no sound.
bool matchRecording(const ComparedRecording& recording, int16_t channel, const MatchSettings& settings,
                    MatchResult* result, std::string* error);
bool matchRecording(const MonoSound& recording, int16_t channel, const MatchSettings& settings, MatchResult* result,
                    std::string* error);

// The distance of one effect's render to a recording, as the search counts
// it; 1e300 for an effect that never ends (a heard operator held for ever)
// against a recording that does.
double distanceToRecording(const MonoSound& recording, const EffectRecord& r, const std::string& emulator);

// What changes when a plain OPL2 plays the effect from the editor: it plays
// the wave forms 1 to 3 as sines, as the editor never writes 0x01 = 0x20.
// Empty when both wave forms are 0 or the effect sounds about the same
// either way (within a semitone of pitch and half an octave of brightness,
// Nuked OPL3 against the same effect with sines); otherwise a sentence that
// says how it differs.
std::string plainOpl2Difference(const EffectRecord& r);

// The same sound at its loudest: in FM (connection 0) the carrier's
// attenuation only sets the level, and with both operators heard the level
// of the two together; they are taken down to the least attenuation. (Only
// nearly the same: a quiet note meets the chip's largest attenuation, and
// ends, sooner.) The search tries the loudest form of each best it finds.
EffectRecord loudestForm(EffectRecord r);
