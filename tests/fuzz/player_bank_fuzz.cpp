// The player's bank reader (player/sfxplay.c) against the editor's on any
// bytes: both load them or both refuse them, and then every effect plays
// the same writes, with the length of the envelope model; read a byte at a
// time the player gives the same again.
#include <cstdint>
#include <string>
#include <vector>

#include "dos/dos_drive.h"
#include "files/bank_file.h"
#include "fuzz_support.h"
#include "machine/backend.h"
#include "sfxplay.h"
#include "sound/chip.h"
#include "sound/register_string.h"

namespace {
std::vector<OplWrite> written;
unsigned lastAddress = 0;
}  // namespace

extern "C" void sfxHostOut(unsigned int port, unsigned int value) {
    if (port == 0x388)
        lastAddress = value;
    else
        written.push_back({static_cast<uint8_t>(lastAddress), static_cast<uint8_t>(value)});
}
extern "C" unsigned int sfxHostIn(unsigned int) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 200000) return 0;
    const std::string& dir = fuzzScratchDir();
    fuzzDriveAt(dir);
    FUZZ_CHECK(writeWholeFile(dir + "/F.SFX", data, size));
    initEffectTable();
    BankLoad load;
    bool loaded = loadBank("F.SFX", nullptr, &load);

    SfxBank whole, pieces;
    int result = sfxReadBank(&whole, data, static_cast<unsigned int>(size));
    SfxReader reader;
    sfxReadBegin(&reader);
    for (size_t i = 0; i < size && sfxReadMore(&reader, data + i, 1); ++i) {}
    FUZZ_CHECK(sfxReadEnd(&reader, &pieces) == result);
    FUZZ_CHECK((result >= 0) == loaded);
    if (!loaded) return 0;
    FUZZ_CHECK((result == SFX_NOT_REGISTER_TEXT) == !load.looksLikeBank);
    for (int n = 0; n < kEffectCount; ++n) {
        RegisterWrites editor = registerWritesOn(filledChannelRegisterMap(), encodeEffect(static_cast<int16_t>(n)));
        for (const SfxBank* bank : {&whole, &pieces}) {
            written.clear();
            sfxPlay(bank, n, SFX_OWN_CHANNEL);
            FUZZ_CHECK(written.size() == static_cast<size_t>(editor.count));
            for (size_t i = 0; i < written.size(); ++i) FUZZ_CHECK(written[i] == editor.writes[i]);
        }
    }
    return 0;
}
