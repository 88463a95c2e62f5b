#include "tools/sfxtool/render/wav_file.h"

namespace {
void put16(std::string& s, uint32_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& s, uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}
}  // namespace

std::string wavMono16File(const std::vector<int16_t>& samples, int rateHz) {
    constexpr uint32_t kBytesPerFrame = 2;
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size()) * kBytesPerFrame;
    std::string s;
    s.reserve(44 + dataBytes);
    s += "RIFF";
    put32(s, 36 + dataBytes);
    s += "WAVEfmt ";
    put32(s, 16);
    put16(s, 1);  // PCM
    put16(s, 1);  // one channel
    put32(s, static_cast<uint32_t>(rateHz));
    put32(s, static_cast<uint32_t>(rateHz) * kBytesPerFrame);
    put16(s, kBytesPerFrame);
    put16(s, 16);
    s += "data";
    put32(s, dataBytes);
    for (int16_t v : samples) put16(s, static_cast<uint16_t>(v));
    return s;
}
