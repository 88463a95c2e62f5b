#include "tools/sfxtool/cli/bank_path.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

#include "files/bank_file.h"
#include "dos/dosfs.h"
#include "host/host_file.h"
#include "sound/effect_table.h"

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
// What the last loadBankFromPath() read.
BankLoad lastLoad;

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
    }
    if (!ok) std::fprintf(stderr, "sfxtool: cannot read %s: %s\n", path.c_str(), reason.c_str());
    if (ok && !lastLoad.looksLikeBank)
        std::fprintf(stderr, "sfxtool: note: %s does not look like a bank: no line reads as a register string\n",
                     path.c_str());
    return ok;
}

bool saveBankToPath(const std::string& path) {
    std::string reason;
    bool ok = false;
    {
        DriveAtPath drive(path);
        std::string shown = drive.fileName();
        if (shown.empty())
            reason = whyNoFileName(path);
        else if (!lastLoad.looksLikeBank)
            // Whatever the file is, the user did not mean to replace it by a bank.
            reason = "it does not look like a bank file";
        else
            // Into the file that was read, which is the one the user named.
            ok = saveBankInto(&lastLoad.file, &shown, &reason);
    }
    if (!ok) std::fprintf(stderr, "sfxtool: cannot write %s: %s\n", path.c_str(), reason.c_str());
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
    if (!ok) std::fprintf(stderr, "sfxtool: cannot write %s: %s\n", path.c_str(), reason.c_str());
    return ok;
}
