#include "host/host_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// A file is rewritten in place without a copy beside it only when the
// directory may not be written, and only when it is small: a bank is 1690
// bytes.
constexpr size_t kHeldInPlaceLimit = 64 * 1024;
// A temporary file this old is what a killed save left behind.
constexpr time_t kStaleTempSeconds = 60;
constexpr size_t kTempRandomChars = 6;

bool syncFd(int fd) {
    while (fsync(fd) != 0)
        if (errno != EINTR) return false;
    return true;
}

bool writeAllAt(int fd, const char* p, size_t n, off_t at) {
    while (n > 0) {
        ssize_t w = pwrite(fd, p, n, at);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
        at += w;
    }
    return true;
}

// The directory part of a path ("." when there is none) and the rest.
void splitPath(const std::string& path, std::string* dir, std::string* base) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        *dir = ".";
        *base = path;
    } else {
        *dir = slash == 0 ? "/" : path.substr(0, slash);
        *base = path.substr(slash + 1);
    }
}

// The temporary files of one target start with the same prefix: ours, then
// a hash of the target's name, so a save finds its own left-overs and no
// other file's.
std::string tempPrefixFor(const std::string& base) {
    uint32_t h = 2166136261u;
    for (unsigned char c : base) {
        h ^= c;
        h *= 16777619u;
    }
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08x-", h);
    return kHostTempPrefix + std::string(hex);
}

bool isTempOf(const char* name, const std::string& prefix) {
    size_t n = std::strlen(name);
    if (n != prefix.size() + kTempRandomChars || std::strncmp(name, prefix.c_str(), prefix.size()) != 0) return false;
    for (size_t i = prefix.size(); i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

// Removes what killed saves of the same file left: plain files of our
// naming, of this user, older than a minute (a save running now is younger).
// Nothing here can make a save fail.
void removeStaleTemps(int dirFd, const std::string& prefix) {
    int fd = dup(dirFd);
    if (fd < 0) return;
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        close(fd);
        return;
    }
    time_t now = std::time(nullptr);
    while (dirent* e = readdir(dir)) {
        if (!isTempOf(e->d_name, prefix)) continue;
        struct stat st;
        if (fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != geteuid() || now - st.st_mtime <= kStaleTempSeconds) continue;
        unlinkat(dirFd, e->d_name, 0);
    }
    closedir(dir);
}

// Drawn afresh each time: a generator seeded once would hand a forked
// process the same names as its parent.
std::string randomChars(size_t n) {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    std::string s;
    for (size_t i = 0; i < n; ++i) s.push_back(kChars[device() % (sizeof kChars - 1)]);
    return s;
}

mode_t currentUmask() {
    mode_t m = umask(0);
    umask(m);
    return m;
}

HostFileId idOf(const struct stat& st) { return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)}; }

// The identity with the birth time where the file system keeps one; all
// zero when there is no such file.
HostFileId idAt(int dirFd, const char* name, int flags) {
#ifndef STATX_INO
    // A C library without statx (Emscripten's): no birth time.
    struct stat st;
    if (fstatat(dirFd, name, &st, flags) != 0) return {};
    return idOf(st);
#else
    struct statx sx;
    if (statx(dirFd, name, flags, STATX_INO | STATX_BTIME, &sx) != 0) return {};
    HostFileId id{makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino, 0};
    if (sx.stx_mask & STATX_BTIME)
        id.birthNs = static_cast<int64_t>(sx.stx_btime.tv_sec) * 1000000000 + sx.stx_btime.tv_nsec;
    return id;
#endif
}

// Whether the user may write the file. Root could write any file, but a
// read-only bank is read-only for root too: a file without any write
// permission is never replaced.
bool mayWrite(int dirFd, const std::string& base, const struct stat& st, std::string* error) {
    if (geteuid() == 0) {
        if ((st.st_mode & 0222) != 0) return true;
        *error = "the file is read-only";
        return false;
    }
    if (faccessat(dirFd, base.c_str(), W_OK, AT_EACCESS) == 0) return true;
    *error = errno == EACCES || errno == EPERM ? "the file is read-only" : hostErrorText(errno);
    return false;
}

// The temporary files being written now, for a stop signal to remove: a
// fixed table that a signal handler may read at any moment.
struct LiveTemp {
    std::atomic<bool> used{false};
    std::atomic<int> dirFd{-1};  // set last: the entry is whole once it is not -1
    pid_t pid = 0;               // of the process writing it (a forked worker has a copy)
    char name[NAME_MAX + 1] = {};
};
constexpr int kLiveTemps = 32;
LiveTemp liveTemps[kLiveTemps];

int noteLiveTemp(int dirFd, const std::string& name) {
    if (name.size() > NAME_MAX) return -1;
    for (int i = 0; i < kLiveTemps; ++i) {
        bool expected = false;
        if (!liveTemps[i].used.compare_exchange_strong(expected, true)) continue;
        std::memcpy(liveTemps[i].name, name.c_str(), name.size() + 1);
        liveTemps[i].pid = getpid();
        liveTemps[i].dirFd.store(dirFd);
        return i;
    }
    return -1;
}

void forgetLiveTemp(int slot) {
    if (slot < 0) return;
    liveTemps[slot].dirFd.store(-1);
    liveTemps[slot].used.store(false);
}

const int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void removeLiveTempsAndStop(int signal) {
    for (LiveTemp& t : liveTemps) {
        int fd = t.dirFd.load();
        if (fd >= 0 && t.pid == getpid()) unlinkat(fd, t.name, 0);
    }
    // The handler is gone (SA_RESETHAND): the signal ends the process as it
    // would have without it, once this returns.
    raise(signal);
}

}  // namespace

void (*hostSaveBeforeReplace)(const std::string& path) = nullptr;
bool hostSaveWithoutExchange = false;

void removeHostTempFilesOnStop() {
    for (int signal : kStopSignals) {
        struct sigaction now {};
        // A signal ignored (a job started in the background, nohup) stays so.
        if (sigaction(signal, nullptr, &now) != 0 || now.sa_handler != SIG_DFL) continue;
        struct sigaction action {};
        action.sa_handler = removeLiveTempsAndStop;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}

std::string hostErrorText(int err) {
    switch (err) {
    case ENOENT: return "no such file";
    case EACCES:
    case EPERM: return "permission denied";
    case EISDIR: return "is a directory";
    case ENOTDIR: return "not a directory";
    case ELOOP: return "too many levels of symbolic links";
    case ENOSPC: return "the disk is full";
    case EDQUOT: return "the disk quota is used up";
    case EFBIG: return "the file is too large";
    case EROFS: return "the disk is read-only";
    case ENAMETOOLONG: return "the name is too long";
    case EIO: return "input/output error";
    case EINVAL: return "the name is not allowed";
    default: return std::strerror(err);
    }
}

bool hostFileIdOf(const std::string& path, HostFileId* id) {
    *id = idAt(AT_FDCWD, path.c_str(), 0);
    return id->inode != 0;
}

HostFileId hostFileIdOfOpenFile(int fd) { return idAt(fd, "", AT_EMPTY_PATH); }

bool hostNameInDirectoryOf(const std::string& path, HostNameInDirectory* name) {
    std::string dir;
    splitPath(path, &dir, &name->name);
    return hostFileIdOf(dir, &name->directory);
}

bool sameHostName(const HostNameInDirectory& a, const HostNameInDirectory& b) {
    if (!(a.directory == b.directory) || a.name.size() != b.name.size()) return false;
    if (!a.caseBlind && !b.caseBlind) return a.name == b.name;
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    for (size_t i = 0; i < a.name.size(); ++i)
        if (upper(a.name[i]) != upper(b.name[i])) return false;
    return true;
}

struct HostFileWriter::State {
    std::string error;
    bool begun = false;
    bool failed = false;
    int dirFd = -1;
    std::string path;     // as the caller named it
    std::string base;     // the file's name in its directory
    bool exists = false;  // there is an old file
    struct stat old {};   // and this is it
    HostFileId oldId;
    int tempFd = -1;  // the new version beside it
    std::string tempName;
    int liveSlot = -1;         // its entry among the live temporary files
    bool heldInPlace = false;  // no copy beside it: the new contents wait here
    std::string held;
    size_t size = 0;
    HostFileId result;

    bool fail(const std::string& why) {
        error = why;
        failed = true;
        return false;
    }
    bool checkTarget(const std::string& path, const HostWriteOptions& options);
    bool openTemp();
    bool rewriteInPlace(bool* touched);
    bool replaceOld();
    bool placeNew();
    // The temporary name no longer stands for a file of this save.
    void dropTempName() {
        forgetLiveTemp(liveSlot);
        liveSlot = -1;
        tempName.clear();
    }
};

// Finds the file the path names and decides whether it may be replaced.
bool HostFileWriter::State::checkTarget(const std::string& path, const HostWriteOptions& options) {
    std::string dir;
    splitPath(path, &dir, &base);
    if (base.empty() || base == "." || base == "..") {
        struct stat st;
        if (stat(path.c_str(), &st) != 0) return fail(hostErrorText(errno));
        return fail(S_ISDIR(st.st_mode) ? "is a directory" : "not a plain file");
    }
    dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return fail(errno == ENOENT ? "no such directory" : hostErrorText(errno));
    HostNameInDirectory named;
    named.directory = hostFileIdOfOpenFile(dirFd);
    named.name = base;
    for (const HostNameInDirectory& refused : options.names)
        if (sameHostName(named, refused)) return fail(refused.reason);
    if (fstatat(dirFd, base.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) return fail(hostErrorText(errno));
    } else {
        exists = true;
    }
    if (exists && S_ISLNK(old.st_mode)) {
        // Written through only when the link and the file it leads to are
        // both the user's: a link that someone else put in a shared
        // directory must not make a save replace one of the user's files.
        if (old.st_uid != geteuid()) return fail("the link belongs to another user");
        char resolved[PATH_MAX];
        if (realpath(path.c_str(), resolved) == nullptr)
            return fail(errno == ENOENT ? "the link leads nowhere" : hostErrorText(errno));
        struct stat target;
        if (stat(resolved, &target) != 0) return fail(hostErrorText(errno));
        if (target.st_uid != geteuid()) return fail("the link leads to a file of another user");
        close(dirFd);
        splitPath(resolved, &dir, &base);
        dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd < 0) return fail(hostErrorText(errno));
        if (fstatat(dirFd, base.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0) return fail(hostErrorText(errno));
        if (!(idOf(old) == idOf(target))) return fail("the link changed while it was followed");
    }
    if (!exists) {
        if (options.sameFileAs) return fail("the file is no longer there");
        return true;
    }
    oldId = idAt(dirFd, base.c_str(), AT_SYMLINK_NOFOLLOW);
    if (S_ISDIR(old.st_mode)) return fail("is a directory");
    if (!S_ISREG(old.st_mode)) return fail("not a plain file");
    for (const HostFileId& input : options.inputs)
        if (input == oldId) return fail("it is the input file");
    if (options.sameFileAs && !(*options.sameFileAs == oldId)) return fail("another file has taken its name");
    std::string why;
    if (!mayWrite(dirFd, base, old, &why)) return fail(why);
    return true;
}

bool HostFileWriter::State::openTemp() {
    std::string prefix = tempPrefixFor(base);
    removeStaleTemps(dirFd, prefix);
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempName = prefix + randomChars(kTempRandomChars);
        // Noted before it is made, so that no moment passes in which a stop
        // signal would leave it.
        liveSlot = noteLiveTemp(dirFd, tempName);
        // Private until it is complete; it gets its mode at commit().
        tempFd = openat(dirFd, tempName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (tempFd >= 0) return true;
        int err = errno;
        dropTempName();
        errno = err;
        if (errno != EEXIST) break;
    }
    int err = errno;
    tempName.clear();
    if (err == EACCES || err == EPERM) {
        // A directory the user may not write, with a file the user may.
        if (exists) {
            heldInPlace = true;
            return true;
        }
        return fail("the directory is not writable");
    }
    return fail(hostErrorText(err));
}

namespace {
// Takes the disk room for size bytes without changing the file's size.
int reserveRoom(int fd, off_t size) {
#ifdef __EMSCRIPTEN__
    // The browser's file system is memory, which takes what it is given.
    (void)fd;
    (void)size;
    return 0;
#else
    return fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size);
#endif
}
}  // namespace

// Writes the new contents over the old file itself, which keeps its inode
// and with it its owner, group, mode and every other name it has. The room
// the new contents need is taken first, so a full disk fails here with the
// old file as it was. *touched tells whether the old file was changed.
bool HostFileWriter::State::rewriteInPlace(bool* touched) {
    *touched = false;
    int fd = openat(dirFd, base.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(hostErrorText(errno));
    struct stat now;
    if (fstat(fd, &now) != 0 || !S_ISREG(now.st_mode) || !(hostFileIdOfOpenFile(fd) == oldId)) {
        close(fd);
        return fail("the file changed while it was saved");
    }
    rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur) {
        close(fd);
        return fail(hostErrorText(EFBIG));
    }
    if (static_cast<off_t>(size) > now.st_size && reserveRoom(fd, static_cast<off_t>(size)) != 0) {
        bool unsupported = errno == EOPNOTSUPP || errno == ENOSYS;
        if (!unsupported || static_cast<off_t>(size) > static_cast<off_t>(now.st_blocks) * 512) {
            int err = unsupported ? ENOSPC : errno;
            close(fd);
            return fail(hostErrorText(err));
        }
    }
    *touched = true;
    // A shorter version is cut to its length first, so that at no moment
    // does the file hold old bytes after the new ones: a kill between the
    // cut and the writes leaves the old file's start (a bank of whole lines
    // cut after its 26th is the old bank), and never the new bank followed
    // by lines of the old.
    bool ok = static_cast<off_t>(size) >= now.st_size || ftruncate(fd, static_cast<off_t>(size)) == 0;
    if (ok && heldInPlace) {
        ok = writeAllAt(fd, held.data(), held.size(), 0);
    } else if (ok) {
        char chunk[65536];
        for (off_t at = 0; ok && at < static_cast<off_t>(size);) {
            ssize_t n = pread(tempFd, chunk, sizeof chunk, at);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ok = false;
                if (n == 0) errno = EIO;
                break;
            }
            ok = writeAllAt(fd, chunk, static_cast<size_t>(n), at);
            at += n;
        }
    }
    ok = ok && syncFd(fd);
    int err = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) return fail(hostErrorText(err));
    result = oldId;
    return true;
}

namespace {
// Swaps the two names of a directory at once; false with errno ENOSYS
// where the system has no such call.
int exchangeNames(int dirFd, const std::string& a, const std::string& b) {
#ifdef RENAME_EXCHANGE
    if (!hostSaveWithoutExchange) return renameat2(dirFd, a.c_str(), dirFd, b.c_str(), RENAME_EXCHANGE);
#endif
    (void)dirFd;
    (void)a;
    (void)b;
    errno = ENOSYS;
    return -1;
}
}  // namespace

// Puts the complete new version (closed, at tempName) in the place of the
// old file, if the name still stands for the file begin() found: another
// save or a user may have put another file there, removed it or renamed it
// away since, and that file must not be lost nor the removed one come back.
// The two names are exchanged in one step and what came out is looked at:
// when it is not the old file, the exchange is undone and nothing has
// changed. Where the file system cannot exchange names, the name is looked
// at just before the rename, which leaves a moment between the two.
bool HostFileWriter::State::replaceOld() {
    // From here on the temporary name may hold another's file, which a stop
    // signal must not remove: what a stop leaves now is a whole file, which
    // a later save of the same file removes.
    forgetLiveTemp(liveSlot);
    liveSlot = -1;
    if (exchangeNames(dirFd, tempName, base) == 0) {
        if (idAt(dirFd, tempName.c_str(), AT_SYMLINK_NOFOLLOW) == oldId) {
            // The old file, now under the temporary name.
            unlinkat(dirFd, tempName.c_str(), 0);
            dropTempName();
            return true;
        }
        if (exchangeNames(dirFd, tempName, base) != 0) {
            // Not undone: the file that was there is kept beside it.
            int err = errno;
            std::string kept = tempName;
            dropTempName();
            return fail("another file took its name while it was saved; that file is kept in " + kept + " (" +
                        hostErrorText(err) + ")");
        }
        return fail("another file has taken its name");
    }
    if (errno == ENOENT) return fail("the file is no longer there");
    if (errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return fail(hostErrorText(errno));
    HostFileId now = idAt(dirFd, base.c_str(), AT_SYMLINK_NOFOLLOW);
    if (now.inode == 0) return fail("the file is no longer there");
    if (!(now == oldId)) return fail("another file has taken its name");
    if (renameat(dirFd, tempName.c_str(), dirFd, base.c_str()) != 0) return fail(hostErrorText(errno));
    dropTempName();
    return true;
}

// Puts the complete new version (closed, at tempName) under the name, which
// was free at begin(): never over something that has appeared there since.
bool HostFileWriter::State::placeNew() {
#ifdef RENAME_NOREPLACE
    int r = renameat2(dirFd, tempName.c_str(), dirFd, base.c_str(), RENAME_NOREPLACE);
#else
    // A C library without renameat2 (Emscripten's).
    int r = -1;
    errno = ENOSYS;
#endif
    if (r != 0 && (errno == EINVAL || errno == ENOSYS)) r = renameat(dirFd, tempName.c_str(), dirFd, base.c_str());
    if (r != 0) return fail(errno == EEXIST ? "a file of that name has appeared meanwhile" : hostErrorText(errno));
    dropTempName();
    return true;
}

HostFileWriter::HostFileWriter() : s(std::make_unique<State>()) {}

HostFileWriter::~HostFileWriter() { abandon(); }

void HostFileWriter::abandon() {
    if (s->tempFd >= 0) close(s->tempFd);
    if (!s->tempName.empty()) unlinkat(s->dirFd, s->tempName.c_str(), 0);
    s->dropTempName();
    if (s->dirFd >= 0) close(s->dirFd);
    std::string error = s->error;
    *s = State{};
    s->error = error;
}

bool HostFileWriter::begin(const std::string& path, const HostWriteOptions& options) {
    abandon();
    s->error.clear();
    s->begun = true;
    s->path = path;
    // Under a file size limit the kernel ends a process whose write goes
    // past it (SIGXFSZ), and whatever it held with it; ignored, the write
    // fails with EFBIG and the caller reports it.
    std::signal(SIGXFSZ, SIG_IGN);
    if (!s->checkTarget(path, options) || !s->openTemp()) {
        std::string error = s->error;
        abandon();
        s->error = error;
        s->failed = true;
        return false;
    }
    return true;
}

bool HostFileWriter::write(const void* data, size_t size) {
    if (!s->begun || s->failed) return false;
    const char* p = static_cast<const char*>(data);
    if (s->heldInPlace) {
        if (s->held.size() + size > kHeldInPlaceLimit) return s->fail("the directory is not writable");
        s->held.append(p, size);
    } else if (!writeAllAt(s->tempFd, p, size, static_cast<off_t>(s->size))) {
        return s->fail(hostErrorText(errno));
    }
    s->size += size;
    return true;
}

bool HostFileWriter::commit() {
    State& t = *s;
    bool ok = t.begun && !t.failed;
    if (!t.begun && t.error.empty()) t.error = "nothing is being written";
    if (ok && t.heldInPlace) {
        bool touched;
        ok = t.rewriteInPlace(&touched);
    } else if (ok) {
        // The new version takes the old one's owner, group and exact mode;
        // a new file gets the mode a newly created file gets.
        bool inPlace = false;
        if (t.exists) {
            struct stat mine;
            if (fstat(t.tempFd, &mine) != 0) ok = t.fail(hostErrorText(errno));
            if (ok && (mine.st_uid != t.old.st_uid || mine.st_gid != t.old.st_gid) &&
                fchown(t.tempFd, t.old.st_uid, t.old.st_gid) != 0)
                inPlace = true;  // another owner, whom only root may give a file
            // A rename would split a file of several names into two.
            if (t.old.st_nlink > 1) inPlace = true;
            if (ok && !inPlace && fchmod(t.tempFd, t.old.st_mode & 07777) != 0) ok = t.fail(hostErrorText(errno));
        } else if (fchmod(t.tempFd, 0666 & ~currentUmask()) != 0) {
            ok = t.fail(hostErrorText(errno));
        }
        if (ok && !syncFd(t.tempFd)) ok = t.fail(hostErrorText(errno));
        if (ok && inPlace) {
            // The complete copy beside the file stays until the file itself
            // holds the new contents.
            bool touched;
            ok = t.rewriteInPlace(&touched);
            if (!ok && touched) {
                t.error += "; the new version is kept in " + t.tempName;
                t.dropTempName();
            }
        } else if (ok) {
            // Closed before the rename, so that nothing sees a file of the
            // target's name being written.
            HostFileId mine = hostFileIdOfOpenFile(t.tempFd);
            close(t.tempFd);
            t.tempFd = -1;
            if (hostSaveBeforeReplace) hostSaveBeforeReplace(t.path);
            ok = t.exists ? t.replaceOld() : t.placeNew();
            if (ok) t.result = mine;
        }
        if (ok && !t.tempName.empty()) {
            // In place: the copy has done its work.
            close(t.tempFd);
            t.tempFd = -1;
            unlinkat(t.dirFd, t.tempName.c_str(), 0);
            t.dropTempName();
        }
        // Make the rename (or the removal of the copy) last too. A failure
        // here cannot be undone and the file is in place: it is not
        // reported.
        if (ok) syncFd(t.dirFd);
    }
    HostFileId result = t.result;
    std::string error = ok ? "" : t.error;
    abandon();
    s->result = result;
    s->error = error;
    return ok;
}

const std::string& HostFileWriter::error() const { return s->error; }

HostFileId HostFileWriter::written() const { return s->result; }

bool writeHostFileAtomically(const std::string& path, const std::string& data, std::string* error,
                             const HostWriteOptions& options) {
    HostFileWriter w;
    if (w.begin(path, options) && w.write(data.data(), data.size()) && w.commit()) return true;
    if (error) *error = w.error();
    return false;
}

bool readHostFile(const std::string& path, size_t maxBytes, std::string* data, std::string* error, HostFileId* id) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    // Looked at before it is opened: opening a FIFO or a device can block
    // or do something of its own.
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return fail(hostErrorText(errno));
    if (S_ISDIR(st.st_mode)) return fail("is a directory");
    if (!S_ISREG(st.st_mode)) return fail("not a plain file");
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(hostErrorText(errno));
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return fail("not a plain file");
    }
    data->clear();
    char chunk[65536];
    while (data->size() < maxBytes) {
        ssize_t n = read(fd, chunk, std::min(sizeof chunk, maxBytes - data->size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int err = errno;
            close(fd);
            return fail(hostErrorText(err));
        }
        if (n == 0) break;
        data->append(chunk, static_cast<size_t>(n));
    }
    if (id) *id = hostFileIdOfOpenFile(fd);
    close(fd);
    return true;
}
