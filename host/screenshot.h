// Screenshots of the 640x480 screen as indexed PNG files (libpng). (The
// tests read them back with tests/support/file_readers.h.)
#pragma once

#include <cstdint>
#include <string>

#include "host/host_file.h"

// Writes the screen (kScreenWidth x kScreenHeight colour indices) with the
// 16-colour palette; false and *error when it failed. Written atomically,
// with the checks of the options (host/host_file.h).
bool writeScreenshotPng(const std::string& path, const uint8_t* pixels, std::string* error,
                        const HostWriteOptions& options = {});
