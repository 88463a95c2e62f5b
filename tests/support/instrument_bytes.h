// Bytes of instrument files for the tests that write them from the formats'
// descriptions, and the WADs of Debian's freedoom package with the test's
// own reading of their directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

void putLe16(std::string* s, size_t at, int v);
void putLe32(std::string* s, size_t at, uint32_t v);
void putBe16(std::string* s, size_t at, int v);

// The WADs of the freedoom package, where Debian installs them; empty when
// it is not installed.
std::vector<std::string> freedoomWads();
std::string wholeFile(const std::string& path);
// The last lump of that name in a WAD's bytes, by the Doom wiki's "WAD"
// page: "IWAD" or "PWAD", the number of lumps and the directory's offset,
// entries of offset, size and an 8-byte name. Empty when there is none.
std::string wadLump(const std::string& wad, const std::string& name);
