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
    return storeEffects(command, opened, n, {r});
}

bool storeEffects(const std::string& command, OpenedBank& opened, int first, const std::vector<EffectRecord>& records) {
    const std::string& path = opened.file.path;
    const int end = first + static_cast<int>(records.size());
    for (int k = 0; k < kEffectCount; ++k) {
        if (k >= first && k < end) continue;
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
    for (int k = first; k < end; ++k) opened.bank[k] = records[static_cast<size_t>(k - first)];
    if (!(opened.created ? createBankAt(path, opened.bank) : writeBankInto(opened.file, opened.bank))) return false;
    opened.created = false;
    return true;
}

void printFields(const EffectRecord& r, const EffectRecord* before) {
    for (int k = 1; k <= kFieldCount; ++k) {
        const int v = effectField(r, k);
        if (before != nullptr && effectField(*before, k) != v)
            std::printf("  %-16s %-5d (was %d)\n", kFieldNames[k - 1], v, effectField(*before, k));
        else
            std::printf("  %-16s %d\n", kFieldNames[k - 1], v);
    }
}

void printFeatures(const EffectRecord& r, const std::string& emulator) {
    EffectSound sound;
    renderRecord(r, emulator, kOplNativeRateHz, 0, &sound);
    if (!sound.heard) {
        std::printf("  sounds: nothing (%s)\n", emulator.c_str());
        return;
    }
    std::printf("  sounds: %s (%s)\n", describeFeatures(measureFeatures(monoOf(sound))).c_str(), emulator.c_str());
}

uint64_t freshSeed() {
    std::random_device device;
    return (static_cast<uint64_t>(device()) << 32) ^ device();
}
