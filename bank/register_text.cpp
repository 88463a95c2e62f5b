#include "bank/register_text.h"

#include "bank/effect_record.h"
#include "bank/rounding.h"

namespace {

// Upper-case hexadecimal without leading zeros, of the unsigned 16-bit
// pattern of the value (so -1 is FFFF).
std::string hex(int32_t v) {
    static const char digits[] = "0123456789ABCDEF";
    uint16_t u = static_cast<uint16_t>(v);
    std::string s;
    do {
        s.insert(s.begin(), digits[u & 0xF]);
        u = static_cast<uint16_t>(u >> 4);
    } while (u != 0);
    return s;
}

int16_t roundedQuotient(int32_t dividend, float divisor) {
    return roundToInt16(static_cast<double>(dividend) / static_cast<double>(divisor));
}

// Tokens 13 and 14. A wave form from 0 to 15 is written as "&H0" and its
// digit. A value outside that range (only a hand-edited bank holds one)
// would make the token longer and shift every later token; it is written as
// the two digits of its low byte, the byte the chip receives.
std::string waveFormToken(int16_t waveForm) {
    if (waveForm >= 0 && waveForm <= 15) return "&H0" + hex(waveForm);
    std::string two = hex(waveForm & 0xFF);
    if (two.size() < 2) two = "0" + two;
    return "&H" + two;
}

}  // namespace

std::string_view tokenWindow(std::string_view text, int position) {
    size_t start = static_cast<size_t>(position - 1);
    if (position < 1 || start >= text.size()) return {};
    return text.substr(start, 4);
}

int16_t tokenValue(std::string_view w) {
    size_t i = 0;
    while (i < w.size() && (w[i] == ' ' || w[i] == '\t' || w[i] == '\n')) ++i;
    if (i + 1 < w.size() && w[i] == '&' && (w[i + 1] == 'H' || w[i + 1] == 'h')) {
        uint32_t v = 0;
        for (i += 2; i < w.size(); ++i) {
            char c = w[i];
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else if (c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else
                break;
            v = ((v << 4) | static_cast<uint32_t>(d)) & 0xFFFFu;  // a 16-bit pattern
        }
        return static_cast<int16_t>(static_cast<uint16_t>(v));
    }
    // A decimal number: optional sign, digits, optional fraction.
    bool negative = false;
    if (i < w.size() && (w[i] == '+' || w[i] == '-')) negative = w[i++] == '-';
    double v = 0;
    bool digits = false;
    for (; i < w.size() && w[i] >= '0' && w[i] <= '9'; ++i) {
        v = v * 10 + (w[i] - '0');
        digits = true;
    }
    if (i < w.size() && w[i] == '.') {
        double scale = 0.1;
        for (++i; i < w.size() && w[i] >= '0' && w[i] <= '9'; ++i, scale /= 10) {
            v += (w[i] - '0') * scale;
            digits = true;
        }
    }
    if (!digits) return 0;
    return roundToInt16(negative ? -v : v);
}

RegisterString encodeRecord(const EffectRecord& e) {
    // The products and sums are formed wider than 16 bits; for fields in
    // their ranges they are the same as the 16-bit ones.
    auto lowNibble = [](int16_t v) { return hex(v & 0x0F); };
    auto highNibble = [](int16_t v) { return hex(roundedQuotient(v & 0xF0, 16.0f)); };
    std::string s;
    s.reserve(64);
    s += "&H00";
    s += "&H" + hex(roundedQuotient(e.modTremolo * 128 + e.modVibrato * 64, 16.0f)) + hex(e.modMultiplier);
    s += "&H" + hex(roundedQuotient(e.carTremolo * 128 + e.carVibrato * 64, 16.0f)) + hex(e.carMultiplier);
    s += "&H" + highNibble(e.modAttenuation) + lowNibble(e.modAttenuation);
    s += "&H" + highNibble(e.carAttenuation) + lowNibble(e.carAttenuation);
    s += "&H" + hex(e.modAttack) + lowNibble(e.modDecay);
    s += "&H" + hex(e.carAttack) + lowNibble(e.carDecay);
    s += "&H" + hex(e.modSustain) + lowNibble(e.modRelease);
    s += "&H" + hex(e.carSustain) + lowNibble(e.carRelease);
    s += "&H" + highNibble(e.frequencyNumber) + lowNibble(e.frequencyNumber);
    s += "&H" + hex(192);
    s += "&H0" + hex(e.feedback * 2 + e.connection);
    s += waveFormToken(e.modWaveForm);
    s += waveFormToken(e.carWaveForm);
    s += "&H" + hex(roundedQuotient(e.octave & 4, 4.0f) + 2) +
         hex((e.frequencyNumber & 0x300) / 255 + (e.octave & 3) * 4);
    s += "&H" + hex(e.channel);
    return s;
}

namespace {

int16_t windowValue(std::string_view line, int position) { return tokenValue(tokenWindow(line, position)); }

}  // namespace

void decodeBankLine(std::string_view line, EffectRecord* r) {
    if (line.size() > kBankLineKeep) line = line.substr(0, kBankLineKeep);
    int16_t v = windowValue(line, 5);
    r->modTremolo = static_cast<int16_t>((v & 0x80) / 128);
    r->modVibrato = static_cast<int16_t>((v & 0x40) / 64);
    r->modMultiplier = static_cast<int16_t>(v & 0x0F);
    v = windowValue(line, 9);
    r->carTremolo = static_cast<int16_t>((v & 0x80) / 128);
    r->carVibrato = static_cast<int16_t>((v & 0x40) / 64);
    r->carMultiplier = static_cast<int16_t>(v & 0x0F);
    r->modAttenuation = windowValue(line, 13);
    r->carAttenuation = windowValue(line, 17);
    v = windowValue(line, 21);
    r->modAttack = static_cast<int16_t>((v & 0xF0) / 16);
    r->modDecay = static_cast<int16_t>(v & 0x0F);
    v = windowValue(line, 25);
    r->carAttack = static_cast<int16_t>((v & 0xF0) / 16);
    r->carDecay = static_cast<int16_t>(v & 0x0F);
    v = windowValue(line, 29);
    r->modSustain = static_cast<int16_t>((v & 0xF0) / 16);
    r->modRelease = static_cast<int16_t>(v & 0x0F);
    v = windowValue(line, 33);
    r->carSustain = static_cast<int16_t>((v & 0xF0) / 16);
    r->carRelease = static_cast<int16_t>(v & 0x0F);
    r->frequencyNumber = windowValue(line, 37);
    v = windowValue(line, 45);
    r->feedback = static_cast<int16_t>((v & 0x0E) / 2);
    r->connection = static_cast<int16_t>(v & 1);
    r->modWaveForm = windowValue(line, 49);
    r->carWaveForm = windowValue(line, 53);
    v = windowValue(line, 57);
    r->octave = static_cast<int16_t>((v & 0x1C) / 4);
    // Formed wider and kept as the 16-bit pattern, so that a hand-edited
    // window cannot overflow the sum.
    r->frequencyNumber = static_cast<int16_t>(static_cast<uint16_t>(r->frequencyNumber + (v & 3) * 256));
    r->channel = windowValue(line, 61);
}

bool readsAsRegisterString(std::string_view line) {
    if (line.size() < 3 || line[0] != '&' || (line[1] != 'H' && line[1] != 'h')) return false;
    char c = line[2];
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
