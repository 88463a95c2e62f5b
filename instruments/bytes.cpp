#include "instruments/bytes.h"

#include "instruments/formats.h"

namespace instrument_bytes {

std::string nameField(std::string_view b, size_t at, size_t size) {
    std::string name;
    for (size_t i = 0; i < size; ++i) {
        unsigned char c = u8(b, at + i);
        if (c == 0) break;
        name += c >= 0x20 && c <= 0x7E ? static_cast<char>(c) : '?';
    }
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

bool putName(std::string* s, size_t at, size_t size, const std::string& name) {
    std::string field = name.substr(0, size - 1);
    field.resize(size, '\0');
    s->replace(at, size, field);
    return name.size() > size - 1;
}

void readRegisterRecord(std::string_view b, size_t at, InstrumentVoice* v) {
    OperatorRegisters* op[2] = {&v->modulator, &v->carrier};
    for (int k = 0; k < 2; ++k) {
        op[k]->character = u8(b, at + k);
        op[k]->level = u8(b, at + 2 + k);
        op[k]->attackDecay = u8(b, at + 4 + k);
        op[k]->sustainRelease = u8(b, at + 6 + k);
        op[k]->wave = u8(b, at + 8 + k);
    }
    v->feedbackConnection = u8(b, at + 10);
}

void putRegisterRecord(std::string* s, size_t at, const InstrumentVoice& v) {
    const OperatorRegisters* op[2] = {&v.modulator, &v.carrier};
    for (int k = 0; k < 2; ++k) {
        (*s)[at + k] = static_cast<char>(op[k]->character);
        (*s)[at + 2 + k] = static_cast<char>(op[k]->level);
        (*s)[at + 4 + k] = static_cast<char>(op[k]->attackDecay);
        (*s)[at + 6 + k] = static_cast<char>(op[k]->sustainRelease);
        (*s)[at + 8 + k] = static_cast<char>(op[k]->wave);
    }
    (*s)[at + 10] = static_cast<char>(v.feedbackConnection);
}

bool hasSignature(std::string_view b, size_t at, std::string_view signature, const std::string& kind,
                  const std::string& why, std::string* reason) {
    if (b.size() >= at + signature.size() && b.substr(at, signature.size()) == signature) return true;
    *reason = "not " + kind + " (" + why + ")";
    return false;
}

bool holds(std::string_view b, size_t size, const std::string& what, std::string* reason) {
    if (b.size() >= size) return true;
    *reason = "too short for " + what + " (" + std::to_string(b.size()) + " bytes, not " + std::to_string(size) + ")";
    return false;
}

bool roomFor(size_t count, const InstrumentFile& file, std::string* reason) {
    if (count <= kMostInstruments && file.instruments.size() <= kMostInstruments - count) return true;
    *reason = "it holds more than " + std::to_string(kMostInstruments) + " instruments";
    return false;
}

}  // namespace instrument_bytes
