// tokenValue on any text: it never fails, reads letters without regard to
// case, and on windows of up to 4 characters (all that the readers pass)
// agrees with a second, plainly written reading of the rule.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "sound/register_string.h"

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The rule as the bank file's description gives it, with strtod doing the
// decimal part.
int16_t expectedValue(const std::string& w) {
    size_t i = w.find_first_not_of(" \t\n");
    if (i == std::string::npos) return 0;
    if (i + 1 < w.size() && w[i] == '&' && (w[i + 1] == 'h' || w[i + 1] == 'H')) {
        unsigned v = 0;
        for (size_t k = i + 2; k < w.size() && hexDigit(w[k]) >= 0; ++k) v = (v * 16 + hexDigit(w[k])) % 65536;
        return static_cast<int16_t>(static_cast<uint16_t>(v));
    }
    std::string number;
    size_t k = i;
    if (k < w.size() && (w[k] == '+' || w[k] == '-')) number += w[k++];
    bool digits = false;
    while (k < w.size() && w[k] >= '0' && w[k] <= '9') number += w[k++], digits = true;
    if (k < w.size() && w[k] == '.') {
        number += w[k++];
        while (k < w.size() && w[k] >= '0' && w[k] <= '9') number += w[k++], digits = true;
    }
    if (!digits) return 0;
    double v = std::nearbyint(std::strtod(number.c_str(), nullptr));
    if (v > 32767) return 32767;
    if (v < -32768) return -32768;
    return static_cast<int16_t>(v);
}

std::string withCase(std::string s, bool up) {
    for (char& c : s) {
        if (up && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (!up && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    int16_t v = tokenValue(text);
    FUZZ_CHECK(tokenValue(withCase(text, true)) == v);
    FUZZ_CHECK(tokenValue(withCase(text, false)) == v);
    if (size <= 4) FUZZ_CHECK(v == expectedValue(text));
    // Every window a reader takes from this text as a line.
    for (int p = 1; p <= 64; p += 4) {
        std::string_view w = tokenWindow(text, p);
        FUZZ_CHECK(w.size() <= 4);
        FUZZ_CHECK(tokenValue(w) == expectedValue(std::string(w)));
    }
    return 0;
}
