#include "tools/sfxtool/export/dro_vgm.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "opl/opl_emulator.h"
#include "bank/play_writes.h"
#include "tools/sfxtool/render/render.h"

namespace {

void put8(std::string& s, uint32_t v) { s.push_back(static_cast<char>(v & 0xFF)); }
void put16(std::string& s, uint32_t v) {
    put8(s, v);
    put8(s, v >> 8);
}
void put32(std::string& s, uint32_t v) {
    put16(s, v);
    put16(s, v >> 16);
}
void set32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// UTF-16LE of a UTF-8 text, NUL-terminated; a byte that does not belong to
// a valid UTF-8 sequence stands for itself (Latin-1). GD3 allows line
// breaks only in its notes: elsewhere a control character (C0, DEL or C1)
// becomes '?'.
void putUtf16(std::string& s, const std::string& text, bool controlsAllowed) {
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        uint32_t code = c;
        size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool valid = length > 0 && i + length <= text.size();
        if (valid && length > 1) {
            code = c & (0xFF >> (length + 1));
            for (size_t k = 1; k < length && valid; ++k) {
                unsigned char f = static_cast<unsigned char>(text[i + k]);
                valid = (f & 0xC0) == 0x80;
                code = (code << 6) | (f & 0x3F);
            }
            static const uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
            valid = valid && code >= least[length] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        }
        if (!valid) {
            code = c;
            length = 1;
        }
        bool control = code < 0x20 || (code >= 0x7F && code < 0xA0);
        if (control && !controlsAllowed) code = '?';
        if (code >= 0x10000) {
            code -= 0x10000;
            put16(s, 0xD800 + (code >> 10));
            put16(s, 0xDC00 + (code & 0x3FF));
        } else {
            put16(s, code);
        }
        i += length;
    }
    put16(s, 0);
}

}  // namespace

std::string droFile(const std::vector<OplWrite>& writes, uint32_t milliseconds) {
    // Each register gets an index into the codemap in the order of its first
    // write; the two delay codes follow the last index.
    std::vector<uint8_t> codemap;
    std::string pairs;
    for (const auto& w : writes) {
        auto at = std::find(codemap.begin(), codemap.end(), w.reg);
        if (at == codemap.end()) at = codemap.insert(codemap.end(), w.reg);
        put8(pairs, static_cast<uint32_t>(at - codemap.begin()));
        put8(pairs, w.value);
    }
    uint8_t shortDelay = static_cast<uint8_t>(codemap.size());
    uint8_t longDelay = static_cast<uint8_t>(codemap.size() + 1);
    // A short delay lasts its value + 1 ms, a long one (value + 1) * 256 ms.
    uint32_t left = milliseconds;
    while (left > 0) {
        if (left >= 256) {
            uint32_t blocks = std::min<uint32_t>(left / 256, 256);
            put8(pairs, longDelay);
            put8(pairs, blocks - 1);
            left -= blocks * 256;
        } else {
            put8(pairs, shortDelay);
            put8(pairs, left - 1);
            left = 0;
        }
    }
    std::string s = "DBRAWOPL";
    put16(s, 2);  // version 2.0
    put16(s, 0);
    put32(s, static_cast<uint32_t>(pairs.size() / 2));
    put32(s, milliseconds);
    put8(s, 0);  // hardware: OPL2
    put8(s, 0);  // format: commands and values interleaved
    put8(s, 0);  // no compression
    put8(s, shortDelay);
    put8(s, longDelay);
    put8(s, static_cast<uint32_t>(codemap.size()));
    s.append(codemap.begin(), codemap.end());
    return s + pairs;
}

std::string vgmFile(const std::vector<OplWrite>& writes, uint32_t samples, const Gd3Tag& tag) {
    constexpr size_t kHeaderSize = 0x80;
    std::string s(kHeaderSize, '\0');
    std::memcpy(s.data(), "Vgm ", 4);
    set32(s, 0x08, 0x151);
    set32(s, 0x18, samples);
    set32(s, 0x34, kHeaderSize - 0x34);
    set32(s, 0x50, kVgmClockHz);
    for (const auto& w : writes) {
        put8(s, 0x5A);
        put8(s, w.reg);
        put8(s, w.value);
    }
    // The wait in equal parts of at most 65535 samples, so that no part is
    // so short that a player skips it.
    if (samples > 0) {
        uint32_t parts = (samples + 65534) / 65535;
        for (uint32_t p = 0; p < parts; ++p) {
            uint32_t n = samples / parts + (p < samples % parts ? 1 : 0);
            if (n == 735)
                put8(s, 0x62);
            else if (n == 882)
                put8(s, 0x63);
            else if (n <= 16)
                put8(s, 0x70 + n - 1);
            else {
                put8(s, 0x61);
                put16(s, n);
            }
        }
    }
    put8(s, 0x66);

    // Track, game, system and author come in English and then in Japanese;
    // the Japanese names stay empty.
    const std::string none;
    std::string strings;
    for (const std::string* field :
         {&tag.track, &none, &tag.game, &none, &tag.system, &none, &tag.author, &none, &tag.date, &tag.converter})
        putUtf16(strings, *field, false);
    putUtf16(strings, tag.notes, true);
    set32(s, 0x14, static_cast<uint32_t>(s.size() - 0x14));
    s += "Gd3 ";
    put32(s, 0x100);
    put32(s, static_cast<uint32_t>(strings.size()));
    s += strings;
    set32(s, 0x04, static_cast<uint32_t>(s.size() - 0x04));
    return s;
}

double captureSeconds(const std::vector<OplWrite>& writes, double seconds, bool* heard) {
    if (seconds > 0) {
        *heard = whyWritesAreSilent(writes).empty();
        return seconds;
    }
    EffectSound sound;
    renderWrites(writes, kDefaultEmulator, kOplNativeRateHz, 0, &sound);
    *heard = sound.heard;
    return static_cast<double>(sound.samples.size()) / kOplNativeRateHz;
}

std::string droOfPlay(const std::vector<OplWrite>& play, double seconds, bool asPlayed) {
    return droFile(exportWrites(play, asPlayed), static_cast<uint32_t>(std::ceil(seconds * 1000.0 - 1e-9)));
}

Gd3Tag effectTag(const std::string& bankName, int n, int channel) {
    Gd3Tag tag;
    tag.track = "Effect " + std::to_string(n);
    tag.game = bankName;
    tag.system = "IBM PC, AdLib (YM3812)";
    tag.converter = "sfxtool";
    tag.notes =
        "Effect " + std::to_string(n) + " of the sfxed bank " + bankName + ", channel " + std::to_string(channel);
    return tag;
}

std::string vgmOfPlay(const std::vector<OplWrite>& play, double seconds, bool asPlayed, const Gd3Tag& tag) {
    return vgmFile(exportWrites(play, asPlayed), static_cast<uint32_t>(std::lround(seconds * kVgmRateHz)), tag);
}
