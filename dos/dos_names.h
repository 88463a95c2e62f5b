// Names on a DOS drive, as plain functions of text: DOS reports file names
// in upper case and in the 8.3 form. A file whose name is already such a
// name keeps it. A file whose name only differs by lower-case letters is
// reported in upper case ("boom.sfx" as BOOM.SFX) unless another file
// already has that name. Every other file gets a short alias the way an
// emulated DOS drive makes one: invalid characters become "_", blanks and
// all but the last "." are dropped, and the base is cut to six characters
// followed by "~" and a number ("long name.sfx" is LONGNA~1.SFX). Aliases
// are handed out in the byte order of the host names, so they stay the same
// from one listing to the next.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

// A to z in upper case; every other byte as it is (DOS is blind to the case
// of a to z only).
char dosUpperChar(char c);
std::string dosUpper(std::string_view s);
// Whether dosUpper(name) is upperName.
bool sameInUpperCase(std::string_view name, std::string_view upperName);

// Splits a name at its last "." (a leading "." does not count).
void splitDosName(std::string_view name, std::string_view* base, std::string_view* ext);
// Strips a drive prefix ("C:"): the current directory is the only drive.
std::string withoutDrive(const std::string& name);

// True when the name is a valid DOS 8.3 name in upper case.
bool dosIsShortName(std::string_view name);

// The DOS names of a directory's files, given their host names in byte
// order (the rule at the top of this file).
std::vector<std::string> dosNamesOf(const std::vector<std::string>& hostNames);
std::vector<std::string> dosNamesOfSorted(const std::vector<std::string_view>& hostNames);

// A DOS name in the 11 characters of a directory entry: name and extension
// padded with blanks, upper case; in a pattern "*" fills the rest of its
// field with "?".
using DosEntryLayout = std::array<char, 11>;
DosEntryLayout dosEntryLayout(std::string_view text, bool isPattern);
bool dosLayoutMatches(const DosEntryLayout& pattern, const DosEntryLayout& name);

// The DOS 8.3 wildcard rule: "*" fills the rest of the name or extension
// with "?", "?" matches any character or none at the end, letters match
// without regard to case. The name is a DOS name.
bool dosWildcardMatch(const std::string& pattern, const std::string& dosName);

// What DOS looks for when given a longer name: the name cut to 8.3
// ("BOOMBOXXYZ.SFX" is BOOMBOXX.SFX), blanks at the end of either part
// being its padding. The name is in upper case.
std::string dosCutTo83(std::string_view upperName);
