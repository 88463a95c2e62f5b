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
