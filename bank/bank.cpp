#include "bank/bank.h"

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// UTF-16 text, with its byte-order mark or without: the first line starts
// with a mark, or with "&H" every other byte.
bool isUtf16(std::string_view line) {
    if (line.size() >= 2 && ((line[0] == '\xFF' && line[1] == '\xFE') || (line[0] == '\xFE' && line[1] == '\xFF')))
        return true;
    auto isH = [](char c) { return c == 'H' || c == 'h'; };
    if (line.size() < 4) return false;
    return (line[0] == '&' && line[1] == 0 && isH(line[2]) && line[3] == 0) ||
           (line[0] == 0 && line[1] == '&' && line[2] == 0 && isH(line[3]));
}

}  // namespace

Bank startBank() {
    Bank b;
    b.effects[0] = startEffect();
    return b;
}

std::string bankText(const Bank& bank) {
    std::string text;
    text.reserve(kEffectCount * 65);
    for (const EffectRecord& r : bank.effects) text += encodeRecord(r) + "\r\n";
    return text;
}

bool BankReader::take(std::string_view line, std::string* reason) {
    if (complete()) return true;  // lines after the 26th are not read
    if (line.size() > kLineCapacity) line = line.substr(0, kLineCapacity);
    if (lines == 0) {
        if (isUtf16(line)) {
            if (reason) *reason = "not a bank file (UTF-16 text)";
            return false;
        }
        if (line.substr(0, kUtf8Mark.size()) == kUtf8Mark) line.remove_prefix(kUtf8Mark.size());
    }
    if (line.size() > kBankLineKeep) line = line.substr(0, kBankLineKeep);
    anyRegisterString = anyRegisterString || readsAsRegisterString(line);
    decodeBankLine(line, &read.effects[static_cast<size_t>(lines)]);
    text[static_cast<size_t>(lines)] = std::string(line);
    ++lines;
    return true;
}

std::string BankReader::endedTooSoon() const {
    return "it has " + std::to_string(lines) + " of the 26 lines of a bank";
}

BankTextRead readBankText(std::string_view bytes) {
    BankTextRead result;
    BankReader reader;
    size_t at = 0;
    while (!reader.complete() && at < bytes.size()) {
        // One line: up to LF, CR LF, a lone CR or CR CR LF.
        size_t end = at;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r') {
            if (end - at >= kMaxBankLineBytes) {
                result.reason = "a line is far too long for a bank file";
                result.lines = reader.linesTaken();
                return result;
            }
            ++end;
        }
        std::string_view line = bytes.substr(at, end - at);
        if (end < bytes.size() && bytes[end] == '\r') {
            if (end + 1 < bytes.size() && bytes[end + 1] == '\n')
                end += 1;
            else if (end + 2 < bytes.size() && bytes[end + 1] == '\r' && bytes[end + 2] == '\n')
                end += 2;
        }
        at = end + 1;
        if (!reader.take(line, &result.reason)) {
            result.lines = reader.linesTaken();
            return result;
        }
    }
    result.lines = reader.linesTaken();
    for (int n = 0; n < result.lines; ++n)
        result.readsAsEffect[static_cast<size_t>(n)] = readsAsRegisterString(reader.line(n));
    result.looksLikeBank = reader.looksLikeBank();
    result.bank = reader.bank();
    result.ok = reader.complete();
    if (!result.ok) result.reason = reader.endedTooSoon();
    return result;
}
