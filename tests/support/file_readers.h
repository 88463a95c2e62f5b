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

// Sound files into samples: readAudioFile of host/audio_file.h.
