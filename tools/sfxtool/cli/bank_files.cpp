#include "tools/sfxtool/cli/bank_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

#include "dos/dos_drive.h"
#include "machine/module_reset.h"
#include "tools/sfxtool/cli/arguments.h"

void splitHostPath(const std::string& path, std::string* dir, std::string* base) {
    *dir = ".";
    *base = path;
    size_t slash = path.rfind('/');
    if (slash != std::string::npos) {
        *dir = slash == 0 ? "/" : path.substr(0, slash);
        *base = path.substr(slash + 1);
    }
}

std::string hostBaseName(const std::string& path) {
    std::string dir, base;
    splitHostPath(path, &dir, &base);
    return base;
}

namespace {

std::vector<HostFileId> banksSeen;
std::vector<HostNameInDirectory> bankNames;
const ModuleReset reset("sfxtool's banks", [] {
    banksSeen.clear();
    bankNames.clear();
});

void noteBankName(const std::string& path, const std::string& reason) {
    HostNameInDirectory name;
    if (!hostNameInDirectoryOf(path, &name) || name.name.empty()) return;
    name.caseBlind = true;
    name.reason = reason;
    for (const HostNameInDirectory& n : bankNames)
        if (sameHostName(n, name)) return;
    bankNames.push_back(name);
}

// A drive on the path's directory, and the path's file name in it (empty
// for "dir/").
struct DriveOfPath {
    std::string base;
    DosDrive drive;
    explicit DriveOfPath(const std::string& path) : drive(directoryOf(path, &base)) {}
    ~DriveOfPath() {
        for (const HostFileId& id : drive.filesSeen())
            if (std::find(banksSeen.begin(), banksSeen.end(), id) == banksSeen.end()) banksSeen.push_back(id);
    }
    static std::string directoryOf(const std::string& path, std::string* base) {
        std::string dir;
        splitHostPath(path, &dir, base);
        return dir;
    }
};

// Why a path without a file name ("dir/") names no bank.
std::string whyNoFileName(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return hostErrorText(errno);
    return S_ISDIR(st.st_mode) ? "is a directory" : "not a plain file";
}

// Reads the bank, and *lines the text of each line as the file holds it
// (the reader takes what it reads of a line from it).
bool readFrom(DosDrive& drive, const std::string& name, BankReader* reader, DosFileIdentity* file,
              std::vector<std::string>* lines, std::string* reason) {
    int16_t h = drive.openForReading(name);
    if (h < 0) {
        *reason = drive.lastError();
        return false;
    }
    std::vector<char> buffer(kMaxBankLineBytes);
    lines->clear();
    while (!reader->complete()) {
        size_t length = 0;
        DosLineResult got = drive.readLine(h, buffer.data(), buffer.size(), &length);
        if (got != DosLineResult::line) {
            *reason = got == DosLineResult::error ? drive.lastError() : reader->endedTooSoon();
            drive.close(h);
            return false;
        }
        lines->emplace_back(buffer.data(), length);
        if (!reader->take(lines->back(), reason)) {
            drive.close(h);
            return false;
        }
    }
    drive.close(h, file);
    return true;
}

std::vector<std::string> linesOf(const Bank& bank) {
    std::vector<std::string> lines;
    for (const EffectRecord& r : bank.effects) lines.push_back(encodeRecord(r));
    return lines;
}

// Writes the lines to a handle from create() or createSame() and closes it;
// *file becomes the file written.
bool writeTo(DosDrive& drive, int16_t h, const std::vector<std::string>& lines, DosFileIdentity* file,
             std::string* reason) {
    if (h < 0) {
        *reason = drive.lastError();
        return false;
    }
    bool ok = true;
    for (const std::string& line : lines)
        if (ok) ok = drive.writeLine(h, line);
    std::string why = ok ? "" : drive.lastError();
    if (!drive.close(h, file) && ok) {
        ok = false;
        why = drive.lastError();
    }
    if (!ok) *reason = why;
    return ok;
}

void cannotWrite(const std::string& path, const std::string& reason) {
    sayLine("sfxtool: cannot write " + path + ": " + reason);
}

}  // namespace

bool readBankAt(const std::string& path, Bank* bank, BankFile* file) {
    BankReader reader;
    BankFile read{path, {}, true, {}};
    std::string reason;
    bool ok;
    {
        DriveOfPath at(path);
        ok = !at.base.empty() && readFrom(at.drive, at.base, &reader, &read.file, &read.lines, &reason);
        if (at.base.empty()) reason = whyNoFileName(path);
    }
    if (!ok) {
        sayLine("sfxtool: cannot read " + path + ": " + reason);
        return false;
    }
    noteBankName(path, "it is the input file");
    std::string dir, base;
    splitHostPath(path, &dir, &base);
    noteBankName(dir + "/" + read.file.hostName, "it is the input file");
    read.looksLikeBank = reader.looksLikeBank();
    if (!read.looksLikeBank)
        sayLine("sfxtool: note: " + path + " does not look like a bank: no line reads as a register string");
    *bank = reader.bank();
    if (file) *file = read;
    return true;
}

bool writeBankInto(const BankFile& file, const Bank& bank) { return writeLinesInto(file, linesOf(bank)); }

bool writeLinesInto(const BankFile& file, const std::vector<std::string>& lines) {
    std::string reason;
    bool ok = false;
    {
        DriveOfPath at(file.path);
        if (at.base.empty())
            reason = whyNoFileName(file.path);
        else if (!file.looksLikeBank)
            // Whatever the file is, the user did not mean to replace it by a bank.
            reason = "it does not look like a bank file";
        else {
            // Into the file that was read, which is the one the user named.
            DosFileIdentity written = file.file;
            ok = writeTo(at.drive, at.drive.createSame(file.file), lines, &written, &reason);
        }
    }
    if (!ok) cannotWrite(file.path, reason);
    return ok;
}

bool createBankAt(const std::string& path, const Bank& bank) {
    std::string reason;
    bool ok = false;
    {
        DriveOfPath at(path);
        if (at.base.empty())
            reason = whyNoFileName(path);
        else if (!at.drive.resolve(at.base).empty())
            reason = "a file of that name is there already";
        else {
            DosFileIdentity written;
            ok = writeTo(at.drive, at.drive.create(at.base), linesOf(bank), &written, &reason);
        }
    }
    if (!ok) cannotWrite(path, reason);
    return ok;
}

bool bankFileThere(const std::string& path) {
    DriveOfPath at(path);
    if (at.base.empty()) return true;  // a directory: the read says so
    return !at.drive.resolve(at.base).empty();
}

const std::vector<HostFileId>& banksOfThisRun() { return banksSeen; }

void noteBankToMake(const std::string& path) { noteBankName(path, "it is the bank file"); }

const std::vector<HostNameInDirectory>& bankNamesOfThisRun() { return bankNames; }
