// The bank reader on any bytes. decodeBankLine on each line: the masked
// fields land in their ranges, and a record whose values a bank line can
// hold comes back unchanged through encodeEffect. loadBank on the bytes as a
// file: it either replaces the table or leaves it as it was with a reason,
// and a bank it loaded is written and read back unchanged.
#include <cstdint>
#include <string>

#include "files/bank_file.h"
#include "fuzz_support.h"
#include "dos/dos_drive.h"
#include "machine/backend.h"
#include "sound/register_string.h"

namespace {

bool inRange(int16_t v, int low, int high) { return v >= low && v <= high; }

// The fields that the reader masks are always in range.
void checkMasked(const EffectRecord& r) {
    FUZZ_CHECK(inRange(r.modTremolo, 0, 1) && inRange(r.carTremolo, 0, 1));
    FUZZ_CHECK(inRange(r.modVibrato, 0, 1) && inRange(r.carVibrato, 0, 1));
    FUZZ_CHECK(inRange(r.modMultiplier, 0, 15) && inRange(r.carMultiplier, 0, 15));
    FUZZ_CHECK(inRange(r.modAttack, 0, 15) && inRange(r.carAttack, 0, 15));
    FUZZ_CHECK(inRange(r.modDecay, 0, 15) && inRange(r.carDecay, 0, 15));
    FUZZ_CHECK(inRange(r.modSustain, 0, 15) && inRange(r.carSustain, 0, 15));
    FUZZ_CHECK(inRange(r.modRelease, 0, 15) && inRange(r.carRelease, 0, 15));
    FUZZ_CHECK(inRange(r.octave, 0, 7) && inRange(r.connection, 0, 1) && inRange(r.feedback, 0, 7));
}

// Values a 4-character window of a written line gives back whole.
bool representable(const EffectRecord& r) {
    return inRange(r.modAttenuation, 0, 255) && inRange(r.carAttenuation, 0, 255) && inRange(r.modWaveForm, 0, 255) &&
           inRange(r.carWaveForm, 0, 255) && inRange(r.channel, 0, 255) && inRange(r.frequencyNumber, 0, 1023);
}

void checkLine(const std::string& line) {
    EffectRecord r{};
    decodeBankLine(line, &r);
    checkMasked(r);
    std::string encoded = encodeRecord(r);
    EffectRecord back{};
    decodeBankLine(encoded, &back);
    if (representable(r)) FUZZ_CHECK(back == r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& dir = fuzzScratchDir();
    fuzzDriveAt(dir);
    std::string bytes(reinterpret_cast<const char*>(data), size);

    size_t start = 0;
    for (int n = 0; n < 30 && start <= bytes.size(); ++n) {
        size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string::npos) end = bytes.size();
        checkLine(bytes.substr(start, end - start));
        start = end + 1;
    }

    initEffectTable();
    EffectTable[3].carAttack = 2;  // a table unlike any file
    EffectRecord before[kEffectCount];
    std::copy(std::begin(EffectTable), std::end(EffectTable), before);
    FUZZ_CHECK(writeWholeFile(dir + "/F.SFX", data, size));
    std::string reason;
    // The bank rules over the whole bytes (what the web page and sfxtool
    // ask) say what the editor's load through the drive says.
    const BankTextRead text = readBankText(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!loadBank("F.SFX", &reason)) {
        FUZZ_CHECK(!reason.empty());
        FUZZ_CHECK(!text.ok && text.reason == reason);
        for (int n = 0; n < kEffectCount; ++n) FUZZ_CHECK(EffectTable[n] == before[n]);
        return 0;
    }
    FUZZ_CHECK(text.ok);
    for (int n = 0; n < kEffectCount; ++n) FUZZ_CHECK(text.bank[n] == EffectTable[n]);
    bool all = true;
    for (const EffectRecord& r : EffectTable) {
        checkMasked(r);
        all = all && representable(r);
    }
    if (!all) return 0;
    std::copy(std::begin(EffectTable), std::end(EffectTable), before);
    FUZZ_CHECK(saveBank("G.SFX", &reason));
    initEffectTable();
    FUZZ_CHECK(loadBank("G.SFX", &reason));
    for (int n = 0; n < kEffectCount; ++n) FUZZ_CHECK(EffectTable[n] == before[n]);
    return 0;
}
