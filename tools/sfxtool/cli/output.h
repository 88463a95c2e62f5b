// The files sfxtool writes for the user (exports, port logs): every one of
// them goes through writeFileAtomically.
#pragma once

#include <string>

#include "host/host_file.h"

// Writes data to path atomically (a temporary file, then a rename over the
// path); false with one line on stderr naming the file and the reason when
// it failed. Refused: what the writer never replaces (host/host_file.h)
// and every bank this run has read or written.
bool writeFileAtomically(const std::string& path, const std::string& data);
// What every output of sfxtool is checked against.
HostWriteOptions outputChecks();
