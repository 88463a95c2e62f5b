// The current directory as a DOS drive.
//
// Names: DOS reports file names in upper case and in the 8.3 form. A file
// whose name is already such a name keeps it. A file whose name only differs
// by lower-case letters is reported in upper case ("boom.sfx" as BOOM.SFX)
// unless another file already has that name. Every other file gets a short
// alias the way an emulated DOS drive makes one: invalid characters become
// "_", blanks and all but the last "." are dropped, and the base is cut to
// six characters followed by "~" and a number ("long name.sfx" is
// LONGNA~1.SFX). Aliases are handed out in the byte order of the host names,
// so they stay the same from one listing to the next.
//
// The listing is kept while the directory has not changed: each lookup only
// compares the directory's identity, times, size and link count with those
// of the listing (and looks again at the files that are links, whose
// targets can change without the directory changing). A directory changed
// within the last clock ticks before it was listed is listed again at the
// next lookup, since a second change within the same tick can leave its
// times as they were.
//
// Saving: dosCreate() and dosClose() write the new version through the
// host's atomic writer (platform/host_file.h), which puts it in the place of
// the old file only once it is complete on the disk, so a failed save leaves
// the old file as it was.
#include "platform/dosfs.h"

#include "host/line_reader.h"
#include "platform/host_file.h"
#include "platform/platform.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace {

std::string rootDirectory = ".";
std::function<bool()> replacedHook;
std::string lastError;

// ---------------------------------------------------------------- names

bool isDosNameChar(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return true;
    if (c >= '0' && c <= '9') return true;
    return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != 0;
}

std::string upper(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

char upperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether upper(name) is upperName.
bool sameInUpperCase(std::string_view name, std::string_view upperName) {
    if (name.size() != upperName.size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (upperChar(name[i]) != upperName[i]) return false;
    return true;
}

// Splits a name at its last "." (a leading "." does not count).
void splitName(std::string_view name, std::string_view* base, std::string_view* ext) {
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) {
        *base = name;
        *ext = {};
    } else {
        *base = name.substr(0, dot);
        *ext = name.substr(dot + 1);
    }
}

// The first `most` characters that a part of a name gives an alias: upper
// case, blanks and "." dropped, other invalid characters as "_".
std::string aliasPart(std::string_view part, size_t most) {
    std::string r;
    for (char ch : part) {
        if (r.size() == most) break;
        unsigned char c = static_cast<unsigned char>(upperChar(ch));
        if (c == ' ' || c == '.') continue;
        r.push_back(isDosNameChar(c) ? static_cast<char>(c) : '_');
    }
    return r;
}

// Strips a drive prefix ("C:"): the current directory is the only drive.
std::string withoutDrive(const std::string& name) {
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        return name.substr(2);
    return name;
}

std::string hostPath(const std::string& hostName) { return rootDirectory + "/" + hostName; }

// ------------------------------------------------------------ open files

struct OpenFile {
    bool used = false;
    bool writing = false;
    bool failed = false;
    int fd = -1;                             // reading
    std::unique_ptr<HostFileWriter> writer;  // writing
    bool sameFile = false;                   // writing the file that was read (dosCreateSame)
    DosFileIdentity file;                    // the file read (for writing: its name)
    std::optional<BoundedLineReader> lines;  // reading
};

constexpr int kMaxOpenFiles = 8;
OpenFile openFiles[kMaxOpenFiles];

// Every bank file this process has read or written.
std::vector<HostFileId> banksSeen;

// The longest line a bank reader will scan. A bank line is 63 characters;
// anything this long is not a bank, and scanning it any further would only
// cost time.
constexpr size_t kMaxLineBytes = 65536;

int16_t allocateHandle() {
    for (int i = 0; i < kMaxOpenFiles; ++i)
        if (!openFiles[i].used) return static_cast<int16_t>(i);
    return -1;
}

OpenFile* fileFor(int16_t handle) {
    if (handle < 0 || handle >= kMaxOpenFiles || !openFiles[handle].used) return nullptr;
    return &openFiles[handle];
}

// ------------------------------------------------------------- searching

uint8_t* transferArea = nullptr;
std::vector<std::string> searchMatches;
size_t searchNext = 0;

bool deliverNextMatch() {
    if (searchNext >= searchMatches.size()) return true;  // carry: no more
    if (transferArea != nullptr) {
        const std::string& name = searchMatches[searchNext];
        size_t n = std::min(name.size(), kDtaNameSize - 1);
        std::memcpy(transferArea + kDtaNameOffset, name.data(), n);
        transferArea[kDtaNameOffset + n] = 0;
    }
    ++searchNext;
    return false;
}

}  // namespace

void dosfsOnFileReplaced(std::function<bool()> hook) { replacedHook = std::move(hook); }

void dosfsSetRoot(const std::string& hostDirectory) { rootDirectory = hostDirectory.empty() ? "." : hostDirectory; }

const std::string& dosfsRoot() { return rootDirectory; }

namespace {

bool isShortName(std::string_view name) {
    if (name.empty() || name.size() > 12 || name[0] == '.') return false;
    size_t dot = name.find('.');
    std::string_view base = name.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
    if (ext.find('.') != std::string_view::npos) return false;
    if (dot != std::string_view::npos && ext.empty()) return false;
    for (std::string_view part : {base, ext})
        for (unsigned char c : part)
            if (!isDosNameChar(c)) return false;
    return true;
}

constexpr int kPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000};

// See dosNamesOf().
std::vector<std::string> dosNamesOfSorted(const std::vector<std::string_view>& names) {
    std::vector<std::string> dosNames(names.size());
    // First the names that are DOS names already, then those that only lack
    // the upper case, then the aliases. A name of the first pass is a host
    // name, found among the sorted names; only the second pass's are kept.
    for (size_t i = 0; i < names.size(); ++i)
        if (isShortName(names[i])) dosNames[i] = names[i];
    std::unordered_set<std::string> upperCased;
    for (size_t i = 0; i < names.size(); ++i) {
        if (!dosNames[i].empty() || names[i].size() > 12) continue;
        std::string u = upper(names[i]);
        if (!isShortName(u) || std::binary_search(names.begin(), names.end(), u)) continue;
        if (upperCased.insert(u).second) dosNames[i] = std::move(u);
    }
    // Every alias holds a "~"; so do few other names.
    std::unordered_set<std::string_view> taken;
    for (const std::string& n : dosNames)
        if (n.find('~') != std::string::npos) taken.insert(n);
    // A name gets the smallest number whose alias is free. The numbers of
    // d digits (d = 1 to 7) make the aliases of the first 7 - d characters
    // of the base, shared by all the names whose base starts the same; for
    // each such start the next number to try is kept, every number below it
    // being taken. An alias says which start and number made it, so aliases
    // of other starts never meet, and only the names of the first two
    // passes are ever in the way: each is stepped over once, and the
    // numbering is linear in the number of names, however many of them
    // share their first characters. The names of one base and extension
    // also keep the fewest digits whose numbers are not all taken; they
    // mostly stand together in byte order, so the last one's entries are
    // kept at hand.
    std::unordered_map<std::string, int> nextNumber, fewestDigits;
    std::string group, numbers;
    int* digitsOfGroup = nullptr;
    int* nextOfNumbers = nullptr;
    for (size_t i = 0; i < names.size(); ++i) {
        if (!dosNames[i].empty()) continue;
        std::string_view hostBase, hostExt;
        splitName(names[i], &hostBase, &hostExt);
        std::string base = aliasPart(hostBase, 6);
        const std::string ext = aliasPart(hostExt, 3);
        if (base.empty()) base = "_";
        if (std::string g = base + "." + ext; digitsOfGroup == nullptr || g != group) {
            digitsOfGroup = &fewestDigits.try_emplace(g, 1).first->second;
            group = std::move(g);
        }
        int& digits = *digitsOfGroup;
        for (; digits <= 7; ++digits) {
            const int least = kPowersOfTen[digits - 1];
            const std::string start = base.substr(0, static_cast<size_t>(7 - digits));
            if (std::string key = std::to_string(digits) + start + "." + ext;
                nextOfNumbers == nullptr || key != numbers) {
                nextOfNumbers = &nextNumber.try_emplace(key, least).first->second;
                numbers = std::move(key);
            }
            int& next = *nextOfNumbers;
            for (; next < least * 10; ++next) {
                std::string alias = start + "~" + std::to_string(next);
                if (!ext.empty()) alias += "." + ext;
                if (taken.empty() || !taken.count(alias)) {
                    dosNames[i] = std::move(alias);
                    ++next;
                    break;
                }
            }
            if (!dosNames[i].empty()) break;
        }
    }
    return dosNames;
}

}  // namespace

bool dosIsShortName(const std::string& name) { return isShortName(name); }

std::vector<std::string> dosNamesOf(const std::vector<std::string>& hostNames) {
    return dosNamesOfSorted(std::vector<std::string_view>(hostNames.begin(), hostNames.end()));
}

namespace {

// Whether a file of the directory that is a link (or of unknown type) is
// listed: a link to a plain file, and a link that leads nowhere or into a
// loop, so that opening it tells the user what is wrong with it.
bool listedLink(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) return S_ISREG(st.st_mode);
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A DOS name in the 11 characters of a directory entry: name and extension
// padded with blanks, upper case; in a pattern "*" fills the rest of its
// field with "?".
using EntryLayout = std::array<char, 11>;

EntryLayout layoutOf(std::string_view text, bool isPattern) {
    EntryLayout out;
    out.fill(' ');
    size_t dot = text.rfind('.');
    if (dot == 0) dot = std::string_view::npos;
    std::string_view base = dot == std::string_view::npos ? text : text.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    auto fill = [&](std::string_view part, int at, int width) {
        for (int i = 0; i < width && i < static_cast<int>(part.size()); ++i) {
            if (isPattern && part[i] == '*') {
                for (int j = i; j < width; ++j) out[at + j] = '?';
                return;
            }
            out[at + i] = upperChar(part[i]);
        }
    };
    fill(base, 0, 8);
    fill(ext, 8, 3);
    return out;
}

bool layoutMatches(const EntryLayout& pattern, const EntryLayout& name) {
    for (int i = 0; i < 11; ++i)
        if (pattern[i] != '?' && pattern[i] != name[i]) return false;
    return true;
}

// The directory as DOS sees it: the host names one after the other in one
// text, and the files in the byte order of their host names.
struct Listing {
    struct File {
        uint32_t at, size;  // of the host name in names
        std::string dosName;
    };
    std::string names;
    std::vector<File> files;
    std::string_view hostName(const File& f) const { return std::string_view(names).substr(f.at, f.size); }
};

// What tells that the directory has not changed since it was listed. A
// process that has become another user (or a child that did) may not be
// allowed to list it, so who asks is part of it.
struct DirectoryStamp {
    uint64_t device = 0, inode = 0;
    int64_t modified_ns = 0, changed_ns = 0;
    int64_t size = 0;
    uint64_t links = 0;
    uint32_t user = 0, group = 0;
    bool operator==(const DirectoryStamp&) const = default;
};

int64_t nanoseconds(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

DirectoryStamp stampOf(const struct stat& st) {
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), nanoseconds(st.st_mtim),
            nanoseconds(st.st_ctim),          static_cast<int64_t>(st.st_size), static_cast<uint64_t>(st.st_nlink),
            static_cast<uint32_t>(geteuid()), static_cast<uint32_t>(getegid())};
}

// How long after a change the directory's times may still take another
// change without moving: two ticks of the clock the file system stamps
// them from. Times without a fraction of a second come from a file system
// that keeps whole seconds (FAT: two), which gets four seconds.
int64_t untrustedSpan_ns(const DirectoryStamp& stamp) {
    if (stamp.modified_ns % 1000000000 == 0 && stamp.changed_ns % 1000000000 == 0) return 4000000000;
    int64_t tick_ns = 0;
#ifdef CLOCK_REALTIME_COARSE
    timespec tick{0, 0};
    if (clock_getres(CLOCK_REALTIME_COARSE, &tick) == 0) tick_ns = nanoseconds(tick);
#endif
    return std::max<int64_t>(2 * tick_ns, 10000000);
}

// The longest wait for a directory changed a moment ago to settle.
constexpr int64_t kLongestWait_ns = 25000000;

// How long the last reading of a directory took.
struct LastReading {
    std::string root;
    int64_t took_ns = 0;
};
LastReading lastReading;

int64_t monotonic_ns() {
    timespec t{0, 0};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return nanoseconds(t);
}

struct KeptListing {
    bool kept = false;
    std::string root;
    DirectoryStamp stamp;
    // The files that are links, and whether each was listed.
    std::vector<std::pair<std::string, bool>> links;
    // The host name of the file saved since the listing was read, when that
    // was the file that had been read (dosCreateSame).
    std::string savedUnder;
    Listing listing;
};
KeptListing keptListing;
uint64_t directoryReads = 0;

bool keptListingHolds() {
    if (!keptListing.kept || keptListing.root != rootDirectory) return false;
    struct stat st;
    if (stat(rootDirectory.c_str(), &st) != 0 || !(stampOf(st) == keptListing.stamp)) return false;
    for (const auto& [name, listed] : keptListing.links)
        if (listedLink(hostPath(name)) != listed) return false;
    return true;
}

// Reads the directory into the kept listing; it is kept for later lookups
// only when the directory's last change was long enough ago.
void readListing() {
    KeptListing& k = keptListing;
    k = KeptListing{};
    Listing& l = k.listing;
    ++directoryReads;
    DIR* dir = opendir(rootDirectory.c_str());
    if (dir == nullptr) return;
    // A directory changed a moment ago gives a listing that cannot be kept:
    // a second change within the same clock tick could leave its times as
    // they are. Reading it is cheap for a small directory, and it is read
    // again at the next lookup; where a reading takes longer than the rest
    // of that span (thousands of names), the reading waits for the span to
    // pass, so that the directory is read once. The wait is made once.
    const int64_t lastReading_ns = lastReading.root == rootDirectory ? lastReading.took_ns : 0;
    int64_t now_ns = 0;
    for (bool waited = false;; waited = true) {
        timespec now{0, 0};
        clock_gettime(CLOCK_REALTIME, &now);
        struct stat dirStat;
        if (fstat(dirfd(dir), &dirStat) != 0) {
            closedir(dir);
            return;
        }
        now_ns = nanoseconds(now);
        k.stamp = stampOf(dirStat);
        const int64_t wait_ns = std::max(k.stamp.modified_ns, k.stamp.changed_ns) + untrustedSpan_ns(k.stamp) - now_ns;
        if (waited || wait_ns < 0 || wait_ns > kLongestWait_ns || wait_ns > lastReading_ns) break;
        const timespec pause{0, static_cast<long>(wait_ns) + 1};
        nanosleep(&pause, nullptr);
    }
    const int64_t readingStarted_ns = monotonic_ns();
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
        std::string path = hostPath(std::string(name));
        if (lstat(path.c_str(), &st) != 0) continue;
        if (S_ISLNK(st.st_mode)) {
            bool listed = listedLink(path);
            k.links.emplace_back(name, listed);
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
    k.root = rootDirectory;
    lastReading = {rootDirectory, monotonic_ns() - readingStarted_ns};
    const int64_t lastChange_ns = std::max(k.stamp.modified_ns, k.stamp.changed_ns);
    k.kept = lastChange_ns < now_ns - untrustedSpan_ns(k.stamp);
}

// The listing of the directory as it is now.
const Listing& currentListing() {
    if (!keptListingHolds()) readListing();
    return keptListing.listing;
}

// The file of the directory of that host name.
const Listing::File* fileNamed(const Listing& l, std::string_view hostName) {
    auto f = std::lower_bound(l.files.begin(), l.files.end(), hostName,
                              [&l](const Listing::File& a, std::string_view name) { return l.hostName(a) < name; });
    return f != l.files.end() && l.hostName(*f) == hostName ? &*f : nullptr;
}

// The first file of the directory whose DOS name is that name; and the
// first whose host name is that name in upper case. Few lookups are made
// for each thing the user does: going through the files costs less than
// building an index whenever the directory changes.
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

uint64_t dosfsDirectoryReads() { return directoryReads; }

std::vector<DosDirectoryEntry> dosfsList() {
    const Listing& l = currentListing();
    std::vector<DosDirectoryEntry> entries;
    entries.reserve(l.files.size());
    for (const Listing::File& f : l.files) entries.push_back({std::string(l.hostName(f)), f.dosName});
    return entries;
}

void dosfsReset() {
    for (OpenFile& f : openFiles) {
        if (!f.used) continue;
        if (f.fd >= 0) close(f.fd);
        f = OpenFile{};  // a writer dropped unfinished leaves nothing behind
    }
    banksSeen.clear();
    transferArea = nullptr;
    searchMatches.clear();
    searchNext = 0;
    lastError.clear();
    rootDirectory = ".";
    keptListing = KeptListing{};
    lastReading = LastReading{};
}

bool dosWildcardMatch(const std::string& pattern, const std::string& dosName) {
    // Both sides are laid out in the 11 character fields of a DOS directory
    // entry.
    return layoutMatches(layoutOf(pattern, true), layoutOf(dosName, false));
}

namespace {

// The name on the host a DOS name finds; see dosfsResolve().
std::string resolveHostNameIn(const Listing& l, const std::string& name, bool* invalid) {
    if (invalid) *invalid = false;
    std::string n = withoutDrive(name);
    if (n.empty() || n == "." || n == ".." || n.find('/') != std::string::npos || n.find('\\') != std::string::npos ||
        n.find('\0') != std::string::npos) {
        if (invalid) *invalid = true;
        return "";
    }
    if (fileNamed(l, n) != nullptr) return n;
    auto hostNameOf = [&l](const Listing::File* f) { return f ? std::string(l.hostName(*f)) : std::string(); };
    std::string u = upper(n);
    if (const Listing::File* f = fileOfDosName(l, u)) return hostNameOf(f);
    if (const Listing::File* f = fileOfUpperName(l, u)) return hostNameOf(f);
    // DOS cuts a longer name to 8.3 before it looks for it, as find-first
    // does: "BOOMBOXXYZ.SFX" is BOOMBOXX.SFX; blanks at the end of either
    // part are its padding.
    std::string_view base, ext;
    splitName(u, &base, &ext);
    auto field = [](std::string_view part, size_t width) {
        std::string f(part.substr(0, width));
        while (!f.empty() && f.back() == ' ') f.pop_back();
        return f;
    };
    std::string cut = field(base, 8) + (field(ext, 3).empty() ? "" : "." + field(ext, 3));
    if (cut != u) return hostNameOf(fileOfDosName(l, cut));
    return "";
}

std::string resolveHostName(const std::string& name, bool* invalid) {
    return resolveHostNameIn(currentListing(), name, invalid);
}

void noteBank(const DosFileIdentity& file) {
    HostFileId id{file.device, file.inode, file.birth_ns};
    if (std::find(banksSeen.begin(), banksSeen.end(), id) == banksSeen.end()) banksSeen.push_back(id);
}

}  // namespace

std::string dosfsResolve(const std::string& name, bool* invalid) {
    std::string hostName = resolveHostName(name, invalid);
    return hostName.empty() ? "" : hostPath(hostName);
}

const std::vector<HostFileId>& dosfsBankFiles() { return banksSeen; }

// ------------------------------------------------------------ DOS calls

std::string dosLastError() { return lastError; }

int16_t dosOpenForReading(const std::string& name) {
    bool invalid = false;
    std::string hostName = resolveHostName(name, &invalid);
    if (hostName.empty()) {
        lastError = invalid ? "the name is not allowed" : "no such file";
        struct stat st;
        int looked = invalid ? -1 : lstat(hostPath(withoutDrive(name)).c_str(), &st);
        if (looked != 0 && !invalid && errno == EACCES) {
            // A directory that may not be entered: whether the file is there
            // is not known.
            lastError = hostErrorText(errno);
        } else if (looked == 0) {
            lastError = S_ISDIR(st.st_mode) ? "is a directory" : "not a plain file";
            if (S_ISREG(st.st_mode)) {
                // A plain file the listing left out: hidden, or in a
                // directory that may not be listed.
                lastError = "no such file";
                if (DIR* dir = opendir(rootDirectory.c_str()))
                    closedir(dir);
                else
                    lastError = hostErrorText(errno);
            }
        }
        return -1;
    }
    int16_t h = allocateHandle();
    if (h < 0) {
        lastError = "too many open files";
        return -1;
    }
    // Non-blocking, so that a FIFO of that name cannot stop the program.
    int fd = open(hostPath(hostName).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        lastError = hostErrorText(errno);
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        lastError = S_ISDIR(st.st_mode) ? "is a directory" : "not a plain file";
        close(fd);
        return -1;
    }
    OpenFile& f = openFiles[h];
    f = OpenFile{};
    f.used = true;
    f.fd = fd;
    f.lines.emplace(fd, kMaxLineBytes);
    HostFileId id = hostFileIdOfOpenFile(fd);
    f.file = {hostName, id.device, id.inode, id.birth_ns};
    noteBank(f.file);
    return h;
}

DosLineResult dosReadLine(int16_t handle, char* buffer, size_t capacity, size_t* length) {
    OpenFile* f = fileFor(handle);
    *length = 0;
    if (f == nullptr || f->writing) {
        lastError = "bad file handle";
        return DosLineResult::error;
    }
    switch (f->lines->next(buffer, capacity, length)) {
    case LineRead::line: return DosLineResult::line;
    case LineRead::end: return DosLineResult::end;
    case LineRead::tooLong: lastError = "a line is far too long for a bank file"; break;
    case LineRead::error: lastError = hostErrorText(f->lines->readError()); break;
    }
    return DosLineResult::error;
}

namespace {

// Opens a new version of the file of that name in the directory.
int16_t createHostFile(const std::string& hostName, const HostWriteOptions& options) {
    int16_t h = allocateHandle();
    if (h < 0) {
        lastError = "too many open files";
        return -1;
    }
    auto writer = std::make_unique<HostFileWriter>();
    if (!writer->begin(hostPath(hostName), options)) {
        lastError = writer->error();
        return -1;
    }
    OpenFile& f = openFiles[h];
    f = OpenFile{};
    f.used = true;
    f.writing = true;
    f.writer = std::move(writer);
    f.file.hostName = hostName;
    return h;
}

}  // namespace

int16_t dosCreate(const std::string& name) {
    bool invalid = false;
    std::string hostName = resolveHostName(name, &invalid);
    if (invalid) {
        lastError = "the name is not allowed";
        return -1;
    }
    std::string n = withoutDrive(name);
    for (unsigned char c : n)
        if (c < 32 || std::strchr("\"*?<>|", c) != nullptr) {
            lastError = "the name is not allowed";
            return -1;
        }
    // A name that starts with "." would make a hidden file, which no listing
    // shows and no Open finds again.
    if (n[0] == '.') {
        lastError = "the name is not allowed";
        return -1;
    }
    // The file the name finds, or a new one of that name. What the listing
    // leaves out under the name (a directory, a FIFO, a device) is refused
    // by the writer.
    return createHostFile(hostName.empty() ? n : hostName, {});
}

int16_t dosCreateSame(const DosFileIdentity& file) {
    if (file.hostName.empty()) {
        lastError = "no such file";
        return -1;
    }
    HostWriteOptions options;
    options.sameFileAs = HostFileId{file.device, file.inode, file.birth_ns};
    currentListing();  // the names as they are before the save; see dosNameFor()
    int16_t h = createHostFile(file.hostName, options);
    if (h >= 0) openFiles[h].sameFile = true;
    return h;
}

std::string dosNameFor(const DosFileIdentity& file, const std::string& shown) {
    if (file.hostName.empty()) return shown;
    // Right after a save of the file, the listing read as the save began
    // still holds the directory's names: the new version took the place of
    // the old under the same name, and the save's temporary files are
    // hidden. The directory is read again at the next lookup.
    const bool savedJustNow = keptListing.savedUnder == file.hostName && keptListing.root == rootDirectory;
    const Listing& l = savedJustNow ? keptListing.listing : currentListing();
    if (resolveHostNameIn(l, shown, nullptr) == file.hostName) return shown;
    const Listing::File* f = fileNamed(l, file.hostName);
    return f != nullptr ? f->dosName : shown;
}

bool dosWriteLine(int16_t handle, const std::string& text) {
    OpenFile* f = fileFor(handle);
    if (f == nullptr || !f->writing) {
        lastError = "bad file handle";
        return false;
    }
    if (f->failed) return false;
    std::string line = text + "\r\n";
    if (!f->writer->write(line.data(), line.size())) {
        lastError = f->writer->error();
        f->failed = true;
        return false;
    }
    return true;
}

bool dosClose(int16_t handle, DosFileIdentity* file) {
    OpenFile* f = fileFor(handle);
    if (f == nullptr) {
        lastError = "bad file handle";
        return false;
    }
    bool ok = true;
    if (f->writing) {
        if (f->failed) {
            f->writer->abandon();
            ok = false;
        } else if (!f->writer->commit()) {
            lastError = f->writer->error();
            ok = false;
        } else {
            HostFileId id = f->writer->written();
            f->file.device = id.device;
            f->file.inode = id.inode;
            f->file.birth_ns = id.birth_ns;
            noteBank(f->file);
            if (f->sameFile) {
                keptListing.kept = false;
                keptListing.savedUnder = f->file.hostName;
            }
            if (replacedHook && !replacedHook()) {
                lastError = "the file could not be kept";
                ok = false;
            }
        }
    } else {
        close(f->fd);
    }
    if (ok && file) *file = f->file;
    *f = OpenFile{};
    return ok;
}

void dosSetDiskTransferArea(uint8_t* area) { transferArea = area; }

bool dosFindFirst(const std::string& pattern, uint16_t attributes) {
    (void)attributes;  // mask 0: plain files only, which is all we list
    searchMatches.clear();
    searchNext = 0;
    std::string p = withoutDrive(pattern);
    // A path or a name holding NUL names no file of this directory, as the
    // reader also finds.
    if (p.find_first_of(std::string("/\\\0", 3)) != std::string::npos) return true;
    // A name without wildcards also finds a long name written out in full
    // ("MY BOOM.SFX" finds "my boom.sfx", whose DOS name is an alias).
    bool wild = p.find_first_of("*?") != std::string::npos;
    std::string u = upper(p);
    const EntryLayout wanted = layoutOf(p, true);
    const Listing& l = currentListing();
    for (const Listing::File& f : l.files)
        if (layoutMatches(wanted, layoutOf(f.dosName, false)) || (!wild && sameInUpperCase(l.hostName(f), u)))
            searchMatches.push_back(f.dosName);
    return deliverNextMatch();
}

bool dosFindNext() { return deliverNextMatch(); }
