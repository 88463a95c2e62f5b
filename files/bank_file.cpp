#include "files/bank_file.h"

#include <cstdint>

#include "machine/module_reset.h"
#include "machine/platform.h"
#include "bank/bank.h"
#include "sound/register_string.h"

DosFileIdentity currentBankFile;

namespace {
const ModuleReset reset("bank file", [] { currentBankFile = {}; });
}  // namespace

bool loadBank(const std::string& name, std::string* reason, BankLoad* loaded) {
    int16_t h = dosOpenForReading(name);
    if (h < 0) {
        if (reason) *reason = dosLastError();
        return false;
    }
    BankReader reader;
    char buffer[BankReader::kLineCapacity];
    while (!reader.complete()) {
        size_t length = 0;
        DosLineResult got = dosReadLine(h, buffer, sizeof buffer, &length);
        if (got != DosLineResult::line) {
            if (reason) *reason = got == DosLineResult::error ? dosLastError() : reader.endedTooSoon();
            dosClose(h);
            return false;
        }
        if (!reader.take(std::string_view(buffer, length), reason)) {
            dosClose(h);
            return false;
        }
    }
    DosFileIdentity file;
    dosClose(h, &file);
    for (int n = 0; n < kEffectCount; ++n) EffectTable[n] = reader.bank().effects[static_cast<size_t>(n)];
    if (loaded) *loaded = {file, reader.looksLikeBank()};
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
