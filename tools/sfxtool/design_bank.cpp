#include "tools/sfxtool/design_bank.h"

#include <cstdio>
#include <random>

#include "files/bank_file.h"
#include "platform/dosfs.h"
#include "platform/opl_emulator.h"
#include "sound/register_string.h"
#include "tools/sfxtool/arguments.h"
#include "tools/sfxtool/bank_path.h"
#include "tools/sfxtool/design_adapters.h"
#include "tools/sfxtool/features.h"
#include "tools/sfxtool/output.h"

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
        noteBankToMake(path);
        return true;
    }
    return loadBankFromPath(path);
}

namespace {
// The record a line of a bank file reads as: a byte-order mark before the
// first line is skipped and only the first 64 characters count, as in a
// load.
EffectRecord recordOfFileLine(const std::string& line, int n) {
    std::string text = line;
    if (n == 0 && text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    if (text.size() > 64) text.resize(64);
    EffectRecord r{};
    decodeBankLine(text, &r);
    return r;
}
}  // namespace

int linesWithOnlySlotChanged(const std::vector<std::string>& fileLines, const EffectRecord* table, int n,
                             const EffectRecord& r, std::vector<std::string>* lines) {
    lines->clear();
    for (int k = 0; k < kEffectCount; ++k) {
        if (k == n) {
            lines->push_back(encodeRecord(r));
            if (!(recordOfFileLine(lines->back(), k) == r)) return k;
        } else {
            if (static_cast<int>(fileLines.size()) != kEffectCount || !(recordOfFileLine(fileLines[k], k) == table[k]))
                return k;
            lines->push_back(fileLines[k]);
        }
    }
    return -1;
}

bool storeEffect(const std::string& command, const std::string& path, bool created, int n, const EffectRecord& r) {
    if (created) {
        EffectTable[n] = r;
        if (!createBankAtPath(path)) return false;
        noteBankWritten();
        return true;
    }
    std::vector<std::string> lines;
    const int unkept = linesWithOnlySlotChanged(bankLinesAsRead(), EffectTable, n, r, &lines);
    if (unkept == n) {
        say(command, "cannot write " + path + ": effect " + std::to_string(n) +
                         " holds values its line cannot carry (see sfxtool show); nothing was written");
        return false;
    }
    if (unkept >= 0) {
        say(command, "cannot write " + path + ": line " + std::to_string(unkept + 1) + " (effect " +
                         std::to_string(unkept) + ") is no longer what was read; the file changed meanwhile, and " +
                         "nothing was written");
        return false;
    }
    if (!saveLinesToPath(path, lines)) return false;
    noteBankWritten();
    EffectTable[n] = r;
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
