// Renders one play of an effect on an emulated chip, the way the editor
// plays it: a freshly reset chip receives the fifteen writes of the play, all
// at the start of the first sample (on the card they take 15 x 41 status
// reads, about 0.6 ms), and then runs on by itself.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "opl/opl_write.h"

constexpr const char* kDefaultEmulator = "nuked";
// Without a given length a sound ends once it has been silent this long...
constexpr double kSilenceHoldSeconds = 0.1;
// ...or at this length, whatever it does.
constexpr double kMaxSoundSeconds = 10.0;
// A sample is silent when its magnitude is at most this. When both
// operators of a channel have died away the chip does not give exactly 0:
// each operator's output rests at 0 or -1 (Nuked OPL3), or the last steps of
// the release leave +-1 and +-2 (MAME); either is about -84 dB of full scale.
constexpr int kSilenceLevel = 2;

struct EffectSound {
    int rateHz = 0;
    std::vector<int16_t> samples;
    bool heard = false;      // some sample is louder than kSilenceLevel
    size_t soundFrames = 0;  // one past the last sample louder than kSilenceLevel
};

// Why the writes can never make a sound on a freshly reset chip (no key set,
// or every operator that is heard has attack rate 0: its note never
// starts); empty when they may.
std::string whyWritesAreSilent(const std::vector<OplWrite>& writes);

// Renders the writes on a fresh chip of the named emulator at rateHz:
// seconds > 0 gives exactly that length; otherwise the sound runs until it
// has been silent for kSilenceHoldSeconds after it was heard, or for
// kSilenceHoldSeconds when it never is, and at most kMaxSoundSeconds.
// Returns false when the emulator name is unknown.
bool renderWrites(const std::vector<OplWrite>& writes, const std::string& emulator, int rateHz, double seconds,
                  EffectSound* sound);

// Renders each list of writes that is not skipped like renderWrites and
// hands the sounds to deliver in the order of the list (a skipped one as an
// empty sound, not heard); stops early when deliver returns false. The
// sounds are rendered side by side on up to `jobs` cores (0: every core this
// process may run on), and what deliver makes of them is the same as when
// they are rendered one after another. False (and *error) when a worker
// could not render.
bool renderEach(const std::vector<std::vector<OplWrite>>& writes, const std::vector<bool>& skip,
                const std::string& emulator, int rateHz, double seconds, int jobs,
                const std::function<bool(int, EffectSound&)>& deliver, std::string* error);

// Renders for one of the threads of a search that renders on many at once:
// on that thread for the default emulator, whose chips are records of their
// own; for MAME and Woody, whose chips share their state between instances,
// in a worker process of its own. Start every one of them before the
// threads start.
class SearchRenderer {
public:
    SearchRenderer();
    ~SearchRenderer();
    // False (and *error) for an unknown emulator or a worker that cannot
    // start.
    bool start(const std::string& emulator, std::string* error);
    // As renderWrites with this emulator; false when the worker has ended.
    bool render(const std::vector<OplWrite>& writes, int rateHz, double seconds, EffectSound* sound);
    // A render a part at a time, on one chip: begin() writes the play to a
    // fresh chip and renders its first `seconds`; each extend() renders on
    // until the sound is `seconds` long. The samples are those of one
    // render of the whole length. False when the worker has ended.
    bool begin(const std::vector<OplWrite>& writes, int rateHz, double seconds, EffectSound* sound);
    bool extend(double seconds, EffectSound* sound);

private:
    std::string emulator;
    std::unique_ptr<class WorkerProcess> worker;
    std::unique_ptr<class SteppedRender> stepped;  // the chip of begin() and extend(), without a worker
};

// The message for an effect that gave no sound: "effect N plays nothing:
// REASON" with the reason from its channel and its writes.
std::string noSoundMessage(int effect, int channel, const std::vector<OplWrite>& writes);
