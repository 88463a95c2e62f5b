#include "dos/directory_listing.h"

#include <algorithm>
#include <ctime>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dos/dos_names.h"

namespace {

int64_t nanoseconds(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

int64_t monotonicNs() {
    timespec t{0, 0};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return nanoseconds(t);
}

// Whether a file of the directory that is a link (or of unknown type) is
// listed: a link to a plain file, and a link that leads nowhere or into a
// loop, so that opening it tells the user what is wrong with it.
bool listedLink(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) return S_ISREG(st.st_mode);
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The longest wait for a directory changed a moment ago to settle.
constexpr int64_t kLongestWaitNs = 25000000;

// The first file of the listing whose DOS name is that name; and the first
// whose host name is that name in upper case. Few lookups are made for each
// thing the user does: going through the files costs less than building an
// index whenever the directory changes.
const Listing::File* fileOfDosName(const Listing& l, std::string_view dosName) {
    for (const Listing::File& f : l.files)
        if (f.dosName == dosName) return &f;
    return nullptr;
}
const Listing::File* fileOfUpperName(const Listing& l, std::string_view upperName) {
    for (const Listing::File& f : l.files)
        if (sameInUpperCase(l.hostName(f), upperName)) return &f;
    return nullptr;
}

}  // namespace

const Listing::File* Listing::fileNamed(std::string_view name) const {
    auto f = std::lower_bound(files.begin(), files.end(), name,
                              [this](const File& a, std::string_view n) { return hostName(a) < n; });
    return f != files.end() && hostName(*f) == name ? &*f : nullptr;
}

std::string Listing::resolve(const std::string& name, bool* invalid) const {
    if (invalid) *invalid = false;
    std::string n = withoutDrive(name);
    if (n.empty() || n == "." || n == ".." || n.find('/') != std::string::npos || n.find('\\') != std::string::npos ||
        n.find('\0') != std::string::npos) {
        if (invalid) *invalid = true;
        return "";
    }
    if (fileNamed(n) != nullptr) return n;
    auto hostNameOf = [this](const File* f) { return f ? std::string(hostName(*f)) : std::string(); };
    std::string u = dosUpper(n);
    if (const File* f = fileOfDosName(*this, u)) return hostNameOf(f);
    if (const File* f = fileOfUpperName(*this, u)) return hostNameOf(f);
    // DOS cuts a longer name to 8.3 before it looks for it, as find-first
    // does.
    std::string cut = dosCutTo83(u);
    if (cut != u) return hostNameOf(fileOfDosName(*this, cut));
    return "";
}

DirectoryListing::DirectoryListing(std::string hostDirectory)
    : root(hostDirectory.empty() ? "." : std::move(hostDirectory)) {}

std::string DirectoryListing::path(std::string_view hostName) const { return root + "/" + std::string(hostName); }

namespace {

// How long after a change the directory's times may still take another
// change without moving: two ticks of the clock the file system stamps
// them from. Times without a fraction of a second come from a file system
// that keeps whole seconds (FAT: two), which gets four seconds.
int64_t untrustedSpanNs(int64_t modifiedNs, int64_t changedNs) {
    if (modifiedNs % 1000000000 == 0 && changedNs % 1000000000 == 0) return 4000000000;
    int64_t tickNs = 0;
#ifdef CLOCK_REALTIME_COARSE
    timespec tick{0, 0};
    if (clock_getres(CLOCK_REALTIME_COARSE, &tick) == 0) tickNs = nanoseconds(tick);
#endif
    return std::max<int64_t>(2 * tickNs, 10000000);
}

}  // namespace

bool DirectoryListing::holds() const {
    if (!kept) return false;
    struct stat st;
    if (stat(root.c_str(), &st) != 0) return false;
    Stamp now{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), nanoseconds(st.st_mtim),
              nanoseconds(st.st_ctim),          static_cast<int64_t>(st.st_size), static_cast<uint64_t>(st.st_nlink),
              static_cast<uint32_t>(geteuid()), static_cast<uint32_t>(getegid())};
    if (!(now == stamp)) return false;
    for (const auto& [name, listed] : links)
        if (listedLink(path(name)) != listed) return false;
    return true;
}

// Reads the directory into the listing; it is kept for later lookups only
// when the directory's last change was long enough ago.
void DirectoryListing::read() {
    kept = false;
    stamp = Stamp{};
    links.clear();
    savedUnder.clear();
    listing = Listing{};
    Listing& l = listing;
    ++directoryReads;
    DIR* dir = opendir(root.c_str());
    if (dir == nullptr) return;
    // A directory changed a moment ago gives a listing that cannot be kept:
    // a second change within the same clock tick could leave its times as
    // they are. Reading it is cheap for a small directory, and it is read
    // again at the next lookup; where a reading takes longer than the rest
    // of that span (thousands of names), the reading waits for the span to
    // pass, so that the directory is read once. The wait is made once.
    int64_t nowNs = 0;
    for (bool waited = false;; waited = true) {
        timespec now{0, 0};
        clock_gettime(CLOCK_REALTIME, &now);
        struct stat dirStat;
        if (fstat(dirfd(dir), &dirStat) != 0) {
            closedir(dir);
            return;
        }
        nowNs = nanoseconds(now);
        stamp = {static_cast<uint64_t>(dirStat.st_dev), static_cast<uint64_t>(dirStat.st_ino),
                 nanoseconds(dirStat.st_mtim),          nanoseconds(dirStat.st_ctim),
                 static_cast<int64_t>(dirStat.st_size), static_cast<uint64_t>(dirStat.st_nlink),
                 static_cast<uint32_t>(geteuid()),      static_cast<uint32_t>(getegid())};
        const int64_t waitNs =
            std::max(stamp.modifiedNs, stamp.changedNs) + untrustedSpanNs(stamp.modifiedNs, stamp.changedNs) - nowNs;
        if (waited || waitNs < 0 || waitNs > kLongestWaitNs || waitNs > lastReadingNs) break;
        const timespec pause{0, static_cast<long>(waitNs) + 1};
        nanosleep(&pause, nullptr);
    }
    const int64_t readingStartedNs = monotonicNs();
    std::vector<std::pair<uint32_t, uint32_t>> spans;  // of the names in l.names
    auto add = [&](std::string_view name) {
        spans.emplace_back(static_cast<uint32_t>(l.names.size()), static_cast<uint32_t>(name.size()));
        l.names += name;
    };
    while (dirent* e = readdir(dir)) {
        std::string_view name = e->d_name;
        if (name.empty() || name[0] == '.') continue;  // hidden
        if (e->d_type == DT_REG) {
            add(name);
            continue;
        }
        if (e->d_type != DT_LNK && e->d_type != DT_UNKNOWN) continue;  // directories, FIFOs, devices
        struct stat st;
        std::string p = path(name);
        if (lstat(p.c_str(), &st) != 0) continue;
        if (S_ISLNK(st.st_mode)) {
            bool listed = listedLink(p);
            links.emplace_back(name, listed);
            if (!listed) continue;
        } else if (!S_ISREG(st.st_mode)) {
            continue;
        }
        add(name);
    }
    closedir(dir);

    std::vector<std::string_view> names;
    names.reserve(spans.size());
    for (auto [at, size] : spans) names.push_back(std::string_view(l.names).substr(at, size));
    std::sort(names.begin(), names.end());
    std::vector<std::string> dosNames = dosNamesOfSorted(names);
    l.files.reserve(names.size());
    for (size_t i = 0; i < names.size(); ++i)
        l.files.push_back({static_cast<uint32_t>(names[i].data() - l.names.data()),
                           static_cast<uint32_t>(names[i].size()), std::move(dosNames[i])});
    lastReadingNs = monotonicNs() - readingStartedNs;
    const int64_t lastChangeNs = std::max(stamp.modifiedNs, stamp.changedNs);
    kept = lastChangeNs < nowNs - untrustedSpanNs(stamp.modifiedNs, stamp.changedNs);
}

const Listing& DirectoryListing::current() {
    if (!holds()) read();
    return listing;
}

void DirectoryListing::noteSaved(const std::string& hostName) {
    kept = false;
    savedUnder = hostName;
}

const Listing* DirectoryListing::listingSaved(const std::string& hostName) const {
    return savedUnder == hostName ? &listing : nullptr;
}
