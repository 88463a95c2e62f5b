// Sound files through libsndfile: 16-bit mono PCM WAV out, any file
// libsndfile reads in (mixed down to one channel).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The bytes of a 16-bit mono PCM WAV file holding the samples at rateHz;
// false and *error when libsndfile refused.
bool encodeWavMono16(const std::vector<int16_t>& samples, int rateHz, std::string* bytes, std::string* error);
// The same with 8 or 16 bits a sample: 8 bits holds each sample rounded to
// the nearest of its 256 steps (unsigned, as 8-bit WAV files are).
bool encodeWavMono(const std::vector<int16_t>& samples, int rateHz, int bits, std::string* bytes, std::string* error);

struct AudioClip {
    int rateHz = 0;
    int channels = 0;         // as stored in the file
    int bitsPerSample = 0;    // 8, 16, 24 or 32 for PCM; 0 for other encodings
    bool wav = false;         // a RIFF WAVE file
    std::vector<float> mono;  // the frames, channels averaged, full scale +-1
};

// Reads a sound file (any plain file libsndfile reads); false and *error when it
// cannot be read.
bool readAudioFile(const std::string& path, AudioClip* clip, std::string* error);

// The same without holding the whole file: its frames, mixed down to one
// channel, go to `each` in pieces of at most `piece` frames, in order;
// *clip receives the file's format (its mono stays empty).
bool readAudioFileInPieces(const std::string& path, AudioClip* clip, size_t piece,
                           const std::function<void(const float* mono, size_t frames)>& each, std::string* error);
