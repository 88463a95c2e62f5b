// A WAV file written without a library, for builds that have none (the web
// page): 16-bit mono PCM, the same bytes libsndfile writes for it
// (host/audio_file.h), which sfxtool wav uses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The 44-byte header (RIFF, WAVE, a 16-byte fmt chunk, data) and the
// samples, little-endian.
std::string wavMono16File(const std::vector<int16_t>& samples, int rateHz);
