#include "files/bank_file.h"

#include <cstdint>

#include "machine/platform.h"
#include "sound/register_string.h"

namespace {
// Only the first 64 characters of a line are read; the rest is ignored.
constexpr size_t kLineKeep = 64;

int16_t windowValue(const std::string& line, int position) { return tokenValue(tokenWindow(line, position)); }
}  // namespace

void decodeBankLine(const std::string& line, EffectRecord* r) {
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

DosFileIdentity currentBankFile;

bool readsAsRegisterString(const std::string& line) {
    if (line.size() < 3 || line[0] != '&' || (line[1] != 'H' && line[1] != 'h')) return false;
    char c = line[2];
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

namespace {

constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";

// UTF-16 text, with its byte-order mark or without: the first line starts
// with a mark, or with "&H" every other byte.
bool isUtf16(const std::string& line) {
    if (line.size() >= 2 && ((line[0] == '\xFF' && line[1] == '\xFE') || (line[0] == '\xFE' && line[1] == '\xFF')))
        return true;
    auto isH = [](char c) { return c == 'H' || c == 'h'; };
    if (line.size() < 4) return false;
    return (line[0] == '&' && line[1] == 0 && isH(line[2]) && line[3] == 0) ||
           (line[0] == 0 && line[1] == '&' && line[2] == 0 && isH(line[3]));
}

}  // namespace

bool loadBank(const std::string& name, std::string* reason, BankLoad* loaded) {
    int16_t h = dosOpenForReading(name);
    if (h < 0) {
        if (reason) *reason = dosLastError();
        return false;
    }
    EffectRecord records[kEffectCount];
    // Room for a byte-order mark before the first line.
    char buffer[kLineKeep + sizeof kUtf8Mark - 1];
    bool anyRegisterString = false;
    for (int n = 0; n < kBankLines; ++n) {
        size_t length = 0;
        DosLineResult got = dosReadLine(h, buffer, sizeof buffer, &length);
        if (got != DosLineResult::line) {
            if (reason)
                *reason = got == DosLineResult::error ? dosLastError()
                                                      : "it has " + std::to_string(n) + " of the 26 lines of a bank";
            dosClose(h);
            return false;
        }
        std::string line(buffer, length);
        if (n == 0) {
            if (isUtf16(line)) {
                if (reason) *reason = "not a bank file (UTF-16 text)";
                dosClose(h);
                return false;
            }
            if (line.rfind(kUtf8Mark, 0) == 0) line.erase(0, sizeof kUtf8Mark - 1);
        }
        if (line.size() > kLineKeep) line.resize(kLineKeep);
        anyRegisterString = anyRegisterString || readsAsRegisterString(line);
        decodeBankLine(line, &records[n]);
    }
    DosFileIdentity file;
    dosClose(h, &file);
    for (int n = 0; n < kEffectCount; ++n) EffectTable[n] = records[n];
    if (loaded) *loaded = {file, anyRegisterString};
    return true;
}

namespace {

// Writes the 26 lines to a handle from dosCreate() and closes it.
bool writeBank(int16_t h, std::string* reason, DosFileIdentity* written) {
    if (h < 0) {
        if (reason) *reason = dosLastError();
        return false;
    }
    bool ok = true;
    for (int n = 0; n < kEffectCount && ok; ++n) ok = dosWriteLine(h, encodeEffect(static_cast<int16_t>(n)));
    std::string why = ok ? "" : dosLastError();
    DosFileIdentity file;
    if (!dosClose(h, &file) && ok) {
        ok = false;
        why = dosLastError();
    }
    if (!ok && reason) *reason = why;
    if (ok && written) *written = file;
    return ok;
}

}  // namespace

bool saveBank(const std::string& name, std::string* reason, DosFileIdentity* written) {
    return writeBank(dosCreate(name), reason, written);
}

bool saveBankInto(DosFileIdentity* file, std::string* name, std::string* reason) {
    if (!writeBank(dosCreateSame(*file), reason, file)) return false;
    *name = dosNameFor(*file, *name);
    return true;
}

int fileExists(const std::string& name) {
    // The transfer area stays set after the call, so it must outlive it.
    static uint8_t area[44];
    dosSetDiskTransferArea(area);
    bool carry = dosFindFirst(name, 0);
    return carry ? 0 : 1;
}
