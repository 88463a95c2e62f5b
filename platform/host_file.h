// Whole files of the host written at once: to a temporary file in the same
// directory, flushed to the disk, then renamed over the target, so a reader
// never sees half a file and a failure leaves the old one as it was.
#pragma once

#include <string>

// False and *error (the system's reason) when the file could not be written.
bool writeHostFileAtomically(const std::string& path, const std::string& data, std::string* error);
