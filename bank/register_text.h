// The text form of an effect's register values, both ways: 16 tokens "&H"
// + hex digits, the 15 register values in write order and then the channel,
// as a line of a bank file holds them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using RegisterString = std::string;

constexpr int kRegisterTokens = 15;
// Position (counting from 1) of token i (1 to 16).
constexpr int tokenPosition(int i) { return 4 * (i - 1) + 1; }
constexpr int kChannelTokenPosition = 61;

// The window of up to 4 characters of text at position (from 1); shorter
// where the text ends sooner, empty past its end.
std::string_view tokenWindow(std::string_view text, int position);

// The number a window of text stands for: "&H" and hex digits, or a decimal
// number; anything else is 0. Rounded half to even, as a 16-bit integer.
int16_t tokenValue(std::string_view window);

struct EffectRecord;
// The register string of a record.
RegisterString encodeRecord(const EffectRecord& record);

// Sets the fields of one record from one line of a bank file: the fields
// come from the register bits of the tokens, read by tokenValue. Only the
// first kBankLineKeep characters of a line count.
constexpr size_t kBankLineKeep = 64;
void decodeBankLine(std::string_view line, EffectRecord* record);

// True when the line reads as a register string: "&H" (or "&h") and a
// hexadecimal digit at its start.
bool readsAsRegisterString(std::string_view line);
