// sfxtool dro and vgm: an effect as a log of register writes with times,
// which OPL players replay. Each builder returns the file's bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "opl/opl_write.h"

// ---------------------------------------------------------------- DRO 2.0
// An OPL2 capture (DOSBox Raw OPL 2.0): the writes at time 0, then a pause
// of milliseconds.
std::string droFile(const std::vector<OplWrite>& writes, uint32_t milliseconds);

// ---------------------------------------------------------------- VGM 1.51
constexpr uint32_t kVgmClockHz = 3579545;  // the YM3812 clock of an AdLib card
constexpr int kVgmRateHz = 44100;          // VGM counts time in these samples

// The GD3 tag: English names only, every field may be empty.
struct Gd3Tag {
    std::string track, game, system, author, date, converter, notes;
};
// A YM3812 log: the writes at time 0, then a wait of samples (at 44100 Hz).
std::string vgmFile(const std::vector<OplWrite>& writes, uint32_t samples, const Gd3Tag& tag);

// ------------------------------------------------- an effect's captures
// What sfxtool dro and vgm write of one play of an effect, and the web page
// offers for download: the same bytes.

// The length of a capture of a play's writes: seconds when above 0, else the
// length of the sound as the default emulator plays it at the chip's own
// rate (0.1 s of silence for one that makes no sound, *heard then false).
double captureSeconds(const std::vector<OplWrite>& writes, double seconds, bool* heard);
// The DRO of a play: its export writes (exportWrites) and a pause of the
// seconds in whole milliseconds, rounded up.
std::string droOfPlay(const std::vector<OplWrite>& play, double seconds, bool asPlayed);
// The GD3 tag of effect n of the bank of that file name, on the channel.
Gd3Tag effectTag(const std::string& bankName, int n, int channel);
// The VGM of a play: its export writes and a wait of the seconds in 44100 Hz
// samples, rounded.
std::string vgmOfPlay(const std::vector<OplWrite>& play, double seconds, bool asPlayed, const Gd3Tag& tag);
