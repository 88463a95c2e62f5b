#include "tools/sfxtool/design/design_bank.h"

#include <cstdio>
#include <random>

#include "opl/opl_emulator.h"
#include "tools/sfxtool/design/design_adapters.h"
#include "tools/sfxtool/design/features.h"

bool openOrStartBank(const std::string& path, OpenedBank* opened) {
    opened->file = BankFile{path, {}, true};
    opened->created = !bankFileThere(path);
    if (opened->created) {
        opened->bank = startBank();
        return true;
    }
    return readBankAt(path, &opened->bank, &opened->file);
}

bool storeEffect(const std::string& command, OpenedBank& opened, int n, const EffectRecord& r) {
    const std::string& path = opened.file.path;
    for (int k = 0; k < kEffectCount; ++k) {
        if (k == n) continue;
        const EffectRecord& kept = opened.bank[k];
        EffectRecord back{};
        decodeBankLine(encodeRecord(kept), &back);
        if (back == kept) continue;
        std::fprintf(stderr,
                     "sfxtool %s: cannot write %s: effect %d holds values its line cannot carry again "
                     "(see sfxtool show); nothing was written\n",
                     command.c_str(), path.c_str(), k);
        return false;
    }
    opened.bank[n] = r;
    if (!(opened.created ? createBankAt(path, opened.bank) : writeBankInto(opened.file, opened.bank))) return false;
    opened.created = false;
    return true;
}

void printFields(const EffectRecord& r) {
    for (int k = 1; k <= kFieldCount; ++k) std::printf("  %-16s %d\n", kFieldNames[k - 1], effectField(r, k));
}

void printFeatures(const EffectRecord& r) {
    EffectSound sound;
    renderRecord(r, kDefaultEmulator, kOplNativeRateHz, 0, &sound);
    if (!sound.heard) {
        std::printf("  sounds: nothing\n");
        return;
    }
    std::printf("  sounds: %s\n", describeFeatures(measureFeatures(monoOf(sound))).c_str());
}

uint64_t freshSeed() {
    std::random_device device;
    return (static_cast<uint64_t>(device()) << 32) ^ device();
}
