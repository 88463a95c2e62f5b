#include "support/instrument_bytes.h"

#include <fstream>
#include <iterator>

void putLe16(std::string* s, size_t at, int v) {
    (*s)[at] = static_cast<char>(v & 0xFF);
    (*s)[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

void putLe32(std::string* s, size_t at, uint32_t v) {
    putLe16(s, at, static_cast<int>(v & 0xFFFF));
    putLe16(s, at + 2, static_cast<int>(v >> 16));
}

void putBe16(std::string* s, size_t at, int v) {
    (*s)[at] = static_cast<char>((v >> 8) & 0xFF);
    (*s)[at + 1] = static_cast<char>(v & 0xFF);
}

std::vector<std::string> freedoomWads() {
    std::vector<std::string> found;
    for (const char* p : {"/usr/share/games/doom/freedoom2.wad", "/usr/share/games/doom/freedoom1.wad"})
        if (std::ifstream(p).good()) found.push_back(p);
    return found;
}

std::string wholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string wadLump(const std::string& wad, const std::string& name) {
    auto le32 = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(wad[at]) | static_cast<uint8_t>(wad[at + 1]) << 8 |
                                     static_cast<uint8_t>(wad[at + 2]) << 16 |
                                     static_cast<uint32_t>(static_cast<uint8_t>(wad[at + 3])) << 24);
    };
    std::string padded = name;
    padded.resize(8, '\0');
    std::string lump;
    if (wad.size() < 12) return lump;
    for (uint32_t i = 0, n = le32(4), dir = le32(8); i < n && dir + 16 * (i + 1) <= wad.size(); ++i)
        if (wad.compare(dir + 16 * i + 8, 8, padded) == 0)
            lump = wad.substr(le32(dir + 16 * i), le32(dir + 16 * i + 4));
    return lump;
}
