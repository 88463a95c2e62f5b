// The search for the effect whose render is nearest to a recording.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "bank/effect_record.h"
#include "tools/sfxtool/design/spectrum.h"

struct MatchProgress {
    double seconds;   // since the search began
    long evaluated;   // candidates rendered and compared
    double distance;  // the best so far
};

struct MatchSettings {
    double budgetSeconds = 30;
    std::string emulator = "nuked";
    uint64_t seed = 1;
    // Threads that render candidates; 0 for one for each core this process
    // may run on. With MAME and Woody, whose chips share their state between
    // instances, each thread renders in a worker process of its own.
    int threads = 0;
    // Stop after this many candidates too (0: only the budget counts), for
    // a search that does the same work however busy the machine is.
    long mostCandidates = 0;
    // Called on the calling thread about four times a second.
    std::function<void(const MatchProgress&)> progress;
};

struct MatchResult {
    EffectRecord best{};
    double distance = 0;
    long evaluated = 0;
    long renderedWhole = 0;  // of them: the rest went no further than the opening
    double seconds = 0;
    int threads = 1;
};

// Searches the 22 fields of the sound (the channel is where the effect is
// played, and stays `channel`) until the budget is spent. Candidates are
// rendered at the recording's rate as long as the recording (trimmed by
// trimmedRecording). Returns false and *error for an unknown emulator or a
// recording that holds no sound.
bool matchRecording(const MonoSound& recording, int16_t channel, const MatchSettings& settings, MatchResult* result,
                    std::string* error);

// The distance of one effect's render to a recording, as the search counts it.
double distanceToRecording(const MonoSound& recording, const EffectRecord& r, const std::string& emulator);

// The same sound at its loudest: in FM (connection 0) the carrier's
// attenuation only sets the level, and with both operators heard the level
// of the two together; they are taken down to the least attenuation. (Only
// nearly the same: a quiet note meets the chip's largest attenuation, and
// ends, sooner.) The search returns it when its distance is within 2%.
EffectRecord loudestForm(EffectRecord r);

// Sets octave and frequencyNumber so that the carrier sounds at hz with the
// record's carMultiplier (the largest frequencyNumber, so the finest step,
// that fits).
EffectRecord tunedTo(EffectRecord r, double hz);
