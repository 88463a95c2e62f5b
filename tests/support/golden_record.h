// The golden records of tests/golden_test.cpp: what one case showed, kept
// as the files of a folder of its own so that a review reads a change as
// it is: text with real line breaks, screens as PNG files, every other file
// as it is, and only large binary files (seconds of sound) as their size
// and hash.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

// The files of one record by their paths in its folder ("run.txt",
// "shot1.png", "DIR/NEW1.SFX").
using GoldenRecord = std::map<std::string, std::string>;

// A binary file larger than this is kept as its size and hash: the WAVs of
// seconds of sound. The register files (DRO, VGM, SBI) are much smaller.
constexpr size_t kLargestStoredBinaryBytes = 4096;
// Text is kept as it is up to this size.
constexpr size_t kLargestStoredTextBytes = 1 << 20;

// The size and the 64-bit FNV-1a hash: "994364 bytes, FNV-1a 55348496efdee247".
std::string sizeAndHash(const std::string& data);

// Text that a record keeps with its real line breaks: printable ASCII, tab,
// CR and LF.
bool isPlainText(const std::string& data);

// Whether a file goes into the record as itself (text, a PNG, a small
// binary) rather than as its size and hash.
bool storedAsItself(const std::string& name, const std::string& data);

// An output stream (stdout, stderr) as a section of a run's text: a heading
// with its size, then the text with its line breaks. Bytes other than
// printable ASCII, tab and LF are written \xNN (and a backslash \\), which
// the heading says; a stream too large for that is its size and hash.
std::string streamSection(const std::string& name, const std::string& data);

// Where a PNG shows another picture than the recorded one (the size, the
// palette, the pixels that differ and where), or "" when it shows the same:
// two encodings of one picture are equal. Files that cannot be decoded are
// compared byte for byte.
std::string pictureDifference(const std::string& expectedPng, const std::string& actualPng);

// Where two records differ, one line for each file: one missing from either,
// a PNG that shows another picture, the first line of a text that differs,
// the first byte of a binary file. Empty when they are the same.
std::vector<std::string> recordDifferences(const GoldenRecord& expected, const GoldenRecord& actual);

// Every file under folder, by its path in it; nothing when there is no folder.
GoldenRecord readRecord(const std::string& folder);

// Makes folder hold the record and nothing else: writes what is new or
// changed and removes what the record no longer holds. A PNG that shows the
// same picture is left as it is, so that another libpng or zlib rewrites no
// screen. False and *error when the folder cannot be written.
bool writeRecord(const std::string& folder, const GoldenRecord& record, std::string* error);
