// Readers of what the programs write, for the tests only: pictures into
// pixels, screenshots back into colour indices.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/audio_file.h"

// Any PNG as 8-bit RGB, row by row from the top.
struct RgbPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* at(int x, int y) const { return &rgb[3 * (static_cast<size_t>(y) * width + x)]; }
};
bool readPngRgb(const std::string& path, RgbPicture* picture, std::string* error);

// Reads a PNG written by writeScreenshotPng (or any 640x480 PNG whose colours
// are all palette colours) back into colour indices.
bool readScreenshotPng(const std::string& path, uint8_t* pixels, std::string* error);

// A PNG as what it shows, the same for every encoding of one picture: its
// size, and for an indexed picture its palette (RGBA, 255 where the file
// gives no alpha) and one colour index per pixel, for any other 8-bit RGBA
// per pixel.
struct DecodedPng {
    int width = 0, height = 0;
    bool indexed = false;
    std::vector<uint8_t> palette;
    std::vector<uint8_t> pixels;
};
bool decodePng(const std::string& bytes, DecodedPng* picture, std::string* error);
// An indexed picture encoded otherwise than the program does (bitDepth 4 or
// 8, zlib's level 0 to 9, every row filter tried), for the tests that two
// encodings of one picture decode the same.
std::string encodeIndexedPng(const DecodedPng& picture, int bitDepth, int compressionLevel);

// Sound files into samples: readAudioFile of host/audio_file.h.
