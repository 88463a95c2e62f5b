#include "tools/sfxtool/design_bank.h"

#include <cstdio>
#include <random>

#include "files/bank_file.h"
#include "dos/dosfs.h"
#include "opl/opl_emulator.h"
#include "sound/register_string.h"
#include "tools/sfxtool/bank_path.h"
#include "tools/sfxtool/design_adapters.h"
#include "tools/sfxtool/features.h"

namespace {
// True when the bank file exists, found the way a load finds it (without
// regard to case, or by its DOS alias).
bool bankExists(const std::string& path) {
    DriveAtPath drive(path);
    if (drive.fileName().empty()) return true;  // a directory: the load says so
    return !dosfsResolve(drive.fileName()).empty();
}
}  // namespace

bool openOrStartBank(const std::string& path, bool* created) {
    *created = !bankExists(path);
    if (*created) {
        initEffectTable();
        return true;
    }
    return loadBankFromPath(path);
}

bool storeEffect(const std::string& command, const std::string& path, bool created, int n, const EffectRecord& r) {
    return storeEffects(command, path, created, n, {r});
}

bool storeEffects(const std::string& command, const std::string& path, bool created, int first,
                  const std::vector<EffectRecord>& records) {
    const int end = first + static_cast<int>(records.size());
    for (int k = 0; k < kEffectCount; ++k) {
        if (k >= first && k < end) continue;
        EffectRecord back{};
        decodeBankLine(encodeRecord(EffectTable[k]), &back);
        if (back == EffectTable[k]) continue;
        std::fprintf(stderr,
                     "sfxtool %s: cannot write %s: effect %d holds values its line cannot carry again "
                     "(see sfxtool show); nothing was written\n",
                     command.c_str(), path.c_str(), k);
        return false;
    }
    for (int k = first; k < end; ++k) EffectTable[k] = records[static_cast<size_t>(k - first)];
    return created ? createBankAtPath(path) : saveBankToPath(path);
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
