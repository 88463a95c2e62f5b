// A bank as a value: 26 effects, numbered 0 to 25, and its text form, a
// file of 26 lines ending in CR LF, line k the register string of effect
// k - 1. The rules by which a file is taken as a bank are here once: the
// editor's loader, sfxtool and the web page all read through them.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "bank/effect_record.h"
#include "bank/register_text.h"

constexpr int kBankLines = kEffectCount;

struct Bank {
    std::array<EffectRecord, kEffectCount> effects{};
    EffectRecord& operator[](int n) { return effects[static_cast<size_t>(n)]; }
    const EffectRecord& operator[](int n) const { return effects[static_cast<size_t>(n)]; }
    bool operator==(const Bank&) const = default;
};

// A fresh bank: effect 0 with its start values, every other effect 0.
Bank startBank();

// The bank as a file: every effect's register string and CR LF.
std::string bankText(const Bank& bank);

// The longest line a bank reader scans. A bank line is 63 characters;
// anything this long is not a bank, and scanning it any further would only
// cost time.
constexpr size_t kMaxBankLineBytes = 65536;

// The loader's rules over the lines of a file, given one at a time as they
// are read (CR LF, a lone LF, a lone CR and CR CR LF end a line; a last line
// without an end counts). Of each line at most kLineCapacity bytes are
// given, the rest dropped: room for a UTF-8 byte-order mark before the
// first line, which is skipped; a file of UTF-16 text is refused at its
// first line. Only the first kBankLineKeep characters of a line are read.
class BankReader {
public:
    static constexpr size_t kLineCapacity = kBankLineKeep + 3;

    // Takes the next line; false when the file is refused, and then *reason
    // (when given) says why in a few words.
    bool take(std::string_view line, std::string* reason = nullptr);
    int linesTaken() const { return lines; }
    // 26 lines taken: the bank is whole.
    bool complete() const { return lines == kBankLines; }
    // Why a file that ended after linesTaken() lines is not a bank.
    std::string endedTooSoon() const;

    const Bank& bank() const { return read; }
    // False when no line reads as a register string: whatever the file is,
    // it is no bank, and a save would replace it with one.
    bool looksLikeBank() const { return anyRegisterString; }
    // Line n (0 to linesTaken() - 1) as it was read, the byte-order mark
    // left out and cut to kBankLineKeep characters.
    const std::string& line(int n) const { return text[static_cast<size_t>(n)]; }

private:
    int lines = 0;
    bool anyRegisterString = false;
    Bank read;
    std::array<std::string, kBankLines> text;
};

// A whole file's bytes read by the same rules, its lines split as the DOS
// drive splits them: what the editor would load from a file holding them.
struct BankTextRead {
    bool ok = false;
    std::string reason;  // when not ok
    int lines = 0;       // the lines taken before the end or the refusal
    bool looksLikeBank = false;
    // Whether line k of those taken reads as a register string.
    std::array<bool, kBankLines> readsAsEffect{};
    Bank bank;
};
BankTextRead readBankText(std::string_view bytes);
