#include "tools/sfxtool/bank_path.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

#include "files/bank_file.h"
#include "platform/dosfs.h"
#include "platform/host_file.h"
#include "sound/effect_table.h"
#include "tools/sfxtool/arguments.h"

void splitHostPath(const std::string& path, std::string* dir, std::string* base) {
    *dir = ".";
    *base = path;
    size_t slash = path.rfind('/');
    if (slash != std::string::npos) {
        *dir = slash == 0 ? "/" : path.substr(0, slash);
        *base = path.substr(slash + 1);
    }
}

DriveAtPath::DriveAtPath(const std::string& path) : before(dosfsRoot()) {
    std::string dir;
    splitHostPath(path, &dir, &base);
    dosfsSetRoot(dir);
}

DriveAtPath::~DriveAtPath() { dosfsSetRoot(before); }

std::string hostBaseName(const std::string& path) {
    std::string dir, base;
    splitHostPath(path, &dir, &base);
    return base;
}

namespace {
std::vector<HostNameInDirectory> bankNames;
}  // namespace

namespace {
void noteBankName(const std::string& path, const std::string& reason) {
    HostNameInDirectory name;
    if (!hostNameInDirectoryOf(path, &name) || name.name.empty()) return;
    name.caseBlind = true;
    name.reason = reason;
    for (const HostNameInDirectory& n : bankNames)
        if (sameHostName(n, name)) return;
    bankNames.push_back(name);
}
}  // namespace

void noteBankToMake(const std::string& path) { noteBankName(path, "it is the bank file"); }

const std::vector<HostNameInDirectory>& bankNamesOfThisRun() { return bankNames; }

namespace {
// What the last loadBankFromPath() read.
BankLoad lastLoad;
std::vector<std::string> lastLines;

// The longest line the bank reader scans (a longer one fails the load).
constexpr size_t kLongestBankLine = 65536;

// The text of the first 26 lines of the file of that name; none when it
// cannot be read.
std::vector<std::string> linesOf(const std::string& name) {
    std::vector<std::string> lines;
    int16_t h = dosOpenForReading(name);
    if (h < 0) return lines;
    std::vector<char> buffer(kLongestBankLine);
    for (int n = 0; n < kBankLines; ++n) {
        size_t length = 0;
        if (dosReadLine(h, buffer.data(), buffer.size(), &length) != DosLineResult::line) {
            lines.clear();
            break;
        }
        lines.emplace_back(buffer.data(), length);
    }
    dosClose(h);
    return lines;
}

// Why a path without a file name ("dir/") names no bank.
std::string whyNoFileName(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return hostErrorText(errno);
    return S_ISDIR(st.st_mode) ? "is a directory" : "not a plain file";
}
}  // namespace

bool loadBankFromPath(const std::string& path) {
    bool ok;
    std::string reason;
    {
        DriveAtPath drive(path);
        const std::string& base = drive.fileName();
        initEffectTable();
        lastLoad = {};
        ok = !base.empty() && loadBank(base, &reason, &lastLoad);
        if (base.empty()) reason = whyNoFileName(path);
        lastLines = ok ? linesOf(base) : std::vector<std::string>();
    }
    if (!ok) sayLine("sfxtool: cannot read " + path + ": " + reason);
    if (ok) {
        noteBankName(path, "it is the input file");
        std::string dir, base;
        splitHostPath(path, &dir, &base);
        noteBankName(dir + "/" + lastLoad.file.hostName, "it is the input file");
    }
    if (ok && !lastLoad.looksLikeBank)
        sayLine("sfxtool: note: " + path + " does not look like a bank: no line reads as a register string");
    return ok;
}

const std::vector<std::string>& bankLinesAsRead() { return lastLines; }

bool saveLinesToPath(const std::string& path, const std::vector<std::string>& lines) {
    std::string reason;
    bool ok = false;
    {
        DriveAtPath drive(path);
        if (drive.fileName().empty()) {
            reason = whyNoFileName(path);
        } else if (!lastLoad.looksLikeBank) {
            // Whatever the file is, the user did not mean to replace it by a bank.
            reason = "it does not look like a bank file";
        } else {
            // Into the file that was read, which is the one the user named.
            int16_t h = dosCreateSame(lastLoad.file);
            ok = h >= 0;
            for (size_t n = 0; ok && n < lines.size(); ++n) ok = dosWriteLine(h, lines[n]);
            if (!ok) reason = dosLastError();
            DosFileIdentity written;
            if (h >= 0 && !dosClose(h, &written) && ok) {
                ok = false;
                reason = dosLastError();
            }
            if (ok) lastLoad.file = written;
        }
    }
    if (!ok) sayLine("sfxtool: cannot write " + path + ": " + reason);
    return ok;
}

bool createBankAtPath(const std::string& path) {
    std::string reason;
    bool ok = false;
    {
        DriveAtPath drive(path);
        const std::string& base = drive.fileName();
        if (base.empty())
            reason = whyNoFileName(path);
        else if (!dosfsResolve(base).empty())
            reason = "a file of that name is there already";
        else if (saveBank(base, &reason, &lastLoad.file))
            ok = lastLoad.looksLikeBank = true;
    }
    if (!ok) sayLine("sfxtool: cannot write " + path + ": " + reason);
    return ok;
}
