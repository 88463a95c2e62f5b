// The Open box: the bank files of the current directory in a list to pick
// one from.
#pragma once

#include <string>

// Returns the picked file name (a DOS name, at most 12 characters), or an
// empty string when the user cancelled or no file matched the pattern.
std::string chooseFile(const std::string& pattern);
