// The Save As box: a field of 8 characters for the name of the bank.
#pragma once

#include <string>

// Starts from the base part of the given name and returns the typed name in
// capitals without trailing blanks (possibly empty). Every ending (Enter,
// Esc, the close box, a left click) returns the text the same way.
std::string enterFileName(const std::string& givenName);
