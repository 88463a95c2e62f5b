#include "tools/sfxtool/common.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/bank_file.h"
#include "platform/dosfs.h"
#include "platform/headless/headless.h"
#include "sound/chip.h"
#include "sound/register_string.h"

void splitHostPath(const std::string& path, std::string* dir, std::string* base) {
    *dir = ".";
    *base = path;
    size_t slash = path.rfind('/');
    if (slash != std::string::npos) {
        *dir = slash == 0 ? "/" : path.substr(0, slash);
        *base = path.substr(slash + 1);
    }
}

bool loadBankFromPath(const std::string& path) {
    std::string dir, base;
    splitHostPath(path, &dir, &base);
    std::string before = dosfsRoot();
    dosfsSetRoot(dir);
    initEffectTable();
    std::string reason;
    bool ok = !base.empty() && loadBank(base, &reason);
    if (base.empty()) reason = "is a directory";
    dosfsSetRoot(before);
    if (!ok) std::fprintf(stderr, "sfxtool: cannot read %s: %s\n", path.c_str(), reason.c_str());
    return ok;
}

bool saveBankToPath(const std::string& path) {
    std::string dir, base;
    splitHostPath(path, &dir, &base);
    std::string before = dosfsRoot();
    dosfsSetRoot(dir);
    std::string reason = "is a directory";
    bool ok = !base.empty() && saveBank(base, &reason);
    dosfsSetRoot(before);
    if (!ok) std::fprintf(stderr, "sfxtool: cannot write %s: %s\n", path.c_str(), reason.c_str());
    return ok;
}

std::array<uint8_t, 15> registerValuesOf(int effect) {
    RegisterString s = encodeEffect(static_cast<int16_t>(effect));
    std::array<uint8_t, 15> values;
    for (int i = 1; i <= kRegisterTokens; ++i)
        values[i - 1] = static_cast<uint8_t>(tokenValue(tokenWindow(s, tokenPosition(i))) & 0xFF);
    return values;
}

std::vector<RegisterWrite> registerWritesOf(int effect) {
    HeadlessBackend machine;
    PlatformBackend* before = currentBackend();
    useBackend(&machine);
    fillChannelRegisterMap();
    playRegisterString(encodeEffect(static_cast<int16_t>(effect)));
    useBackend(before);
    std::vector<RegisterWrite> writes;
    int address = -1;
    for (const auto& op : machine.portLog) {
        if (!op.write) continue;
        if (op.port == kOplAddressPort) address = op.value;
        else if (op.port == kOplDataPort) writes.push_back({address, op.value});
    }
    return writes;
}

bool writeFileAtomically(const std::string& path, const std::string& data) {
    std::string dir = ".";
    size_t slash = path.rfind('/');
    if (slash != std::string::npos) dir = slash == 0 ? "/" : path.substr(0, slash);
    std::string tmpl = dir + "/.sfxtool-XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) {
        std::fprintf(stderr, "sfxtool: cannot write %s: %m\n", path.c_str());
        return false;
    }
    const char* p = data.data();
    size_t left = data.size();
    bool ok = true;
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0) { ok = false; break; }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (ok && fsync(fd) != 0) ok = false;
    if (close(fd) != 0) ok = false;
    if (ok) {
        mode_t m = umask(0);
        umask(m);
        chmod(name.data(), 0666 & ~m);
    }
    if (!ok || rename(name.data(), path.c_str()) != 0) {
        std::fprintf(stderr, "sfxtool: cannot write %s: %m\n", path.c_str());
        unlink(name.data());
        return false;
    }
    return true;
}

int parseEffectNumber(const std::string& text) {
    if (text.empty() || text.size() > 2) return -1;
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n < kEffectCount ? n : -1;
}
