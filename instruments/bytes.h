// Little pieces the readers and writers of instrument files share: numbers
// of the byte orders the formats use, names, and the 11 register bytes that
// SBI, IBK, TMB and CMF records begin with. A reader checks that the bytes
// are there before it calls these.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "instruments/instrument.h"

namespace instrument_bytes {

inline uint8_t u8(std::string_view b, size_t at) { return static_cast<uint8_t>(b[at]); }
inline uint16_t le16(std::string_view b, size_t at) { return static_cast<uint16_t>(u8(b, at) | u8(b, at + 1) << 8); }
inline uint16_t be16(std::string_view b, size_t at) { return static_cast<uint16_t>(u8(b, at) << 8 | u8(b, at + 1)); }
inline uint32_t le32(std::string_view b, size_t at) {
    return static_cast<uint32_t>(le16(b, at)) | static_cast<uint32_t>(le16(b, at + 2)) << 16;
}

inline void putLe16(std::string* s, size_t at, int v) {
    (*s)[at] = static_cast<char>(v & 0xFF);
    (*s)[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
inline void putBe16(std::string* s, size_t at, int v) {
    (*s)[at] = static_cast<char>((v >> 8) & 0xFF);
    (*s)[at + 1] = static_cast<char>(v & 0xFF);
}

// The text of a name field of `size` bytes: up to its first NUL, each byte
// outside printable ASCII shown as '?' (a name goes to a terminal), blanks
// at its end taken off.
std::string nameField(std::string_view b, size_t at, size_t size);
// A name into a field of `size` bytes at `at`: at most size - 1 characters
// and a NUL; true when it had to be cut.
bool putName(std::string* s, size_t at, size_t size, const std::string& name);

// The 11 register bytes in the order of an SBI record: 0x20, 0x40, 0x60,
// 0x80 and 0xE0 of the modulator and the carrier by turns, then 0xC0.
constexpr size_t kRecordRegisters = 11;
void readRegisterRecord(std::string_view b, size_t at, InstrumentVoice* voice);
void putRegisterRecord(std::string* s, size_t at, const InstrumentVoice& voice);

// Whether the bytes hold the signature at `at`; when not, *reason is "not
// KIND (WHY)", with WHY such as "it does not start with \"IBK\" 0x1A".
bool hasSignature(std::string_view b, size_t at, std::string_view signature, const std::string& kind,
                  const std::string& why, std::string* reason);
// Whether there are at least `size` bytes; when not, *reason is "too short
// for WHAT (N bytes, not SIZE)".
bool holds(std::string_view b, size_t size, const std::string& what, std::string* reason);

// A fixed number of instruments into a collection (*file) that may not grow
// past kMostInstruments; false with a reason when it would.
bool roomFor(size_t count, const InstrumentFile& file, std::string* reason);

}  // namespace instrument_bytes
