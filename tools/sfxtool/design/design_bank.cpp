#include "tools/sfxtool/design/design_bank.h"

#include <cstdio>
#include <random>

#include "opl/opl_emulator.h"
#include "tools/sfxtool/cli/arguments.h"
#include "tools/sfxtool/cli/output.h"
#include "tools/sfxtool/design/design_adapters.h"
#include "tools/sfxtool/design/features.h"

bool openOrStartBank(const std::string& path, OpenedBank* opened) {
    opened->file = BankFile{path, {}, true, {}};
    opened->created = !bankFileThere(path);
    if (opened->created) {
        opened->bank = startBank();
        noteBankToMake(path);
        return true;
    }
    return readBankAt(path, &opened->bank, &opened->file);
}

namespace {
// The record a line of a bank file reads as: a byte-order mark before the
// first line is skipped and only the first 64 characters count, as in a
// read.
EffectRecord recordOfFileLine(const std::string& line, int n) {
    std::string text = line;
    if (n == 0 && text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    if (text.size() > kBankLineKeep) text.resize(kBankLineKeep);
    EffectRecord r{};
    decodeBankLine(text, &r);
    return r;
}
}  // namespace

int linesWithOnlySlotsChanged(const std::vector<std::string>& fileLines, const EffectRecord* table, int first,
                              const std::vector<EffectRecord>& records, std::vector<std::string>* lines) {
    lines->clear();
    const int end = first + static_cast<int>(records.size());
    for (int k = 0; k < kEffectCount; ++k) {
        if (k >= first && k < end) {
            const EffectRecord& r = records[static_cast<size_t>(k - first)];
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

int linesWithOnlySlotChanged(const std::vector<std::string>& fileLines, const EffectRecord* table, int n,
                             const EffectRecord& r, std::vector<std::string>* lines) {
    return linesWithOnlySlotsChanged(fileLines, table, n, {r}, lines);
}

bool storeEffect(const std::string& command, OpenedBank& opened, int n, const EffectRecord& r) {
    return storeEffects(command, opened, n, {r});
}

bool storeEffects(const std::string& command, OpenedBank& opened, int first, const std::vector<EffectRecord>& records) {
    const std::string& path = opened.file.path;
    const int end = first + static_cast<int>(records.size());
    if (opened.created) {
        for (int k = first; k < end; ++k) opened.bank[k] = records[static_cast<size_t>(k - first)];
        if (!createBankAt(path, opened.bank)) return false;
        opened.created = false;
        noteBankWritten();
        return true;
    }
    std::vector<std::string> lines;
    const int unkept = linesWithOnlySlotsChanged(opened.file.lines, opened.bank.effects.data(), first, records, &lines);
    if (unkept >= first && unkept < end) {
        say(command, "cannot write " + path + ": effect " + std::to_string(unkept) +
                         " holds values its line cannot carry (see sfxtool show); nothing was written");
        return false;
    }
    if (unkept >= 0) {
        say(command, "cannot write " + path + ": line " + std::to_string(unkept + 1) + " (effect " +
                         std::to_string(unkept) + ") is not what was read; nothing was written");
        return false;
    }
    if (!writeLinesInto(opened.file, lines)) return false;
    noteBankWritten();
    for (int k = first; k < end; ++k) opened.bank[k] = records[static_cast<size_t>(k - first)];
    opened.file.lines = lines;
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
