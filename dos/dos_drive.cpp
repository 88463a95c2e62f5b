#include "dos/dos_drive.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "bank/bank.h"
#include "host/line_reader.h"
#include "dos/dos_names.h"

struct DosDrive::OpenFile {
    bool used = false;
    bool writing = false;
    bool failed = false;
    int fd = -1;                             // reading
    std::unique_ptr<HostFileWriter> writer;  // writing
    bool sameFile = false;                   // writing the file that was read (createSame)
    DosFileIdentity file;                    // the file read (for writing: its name)
    std::optional<BoundedLineReader> lines;  // reading
};

DosDrive::DosDrive(std::string hostDirectory)
    : listing(std::move(hostDirectory)), openFiles(new OpenFile[kMaxOpenFiles]) {}

DosDrive::~DosDrive() {
    // A file being written is dropped unfinished: it leaves nothing behind.
    for (int i = 0; i < kMaxOpenFiles; ++i)
        if (openFiles[i].used && openFiles[i].fd >= 0) ::close(openFiles[i].fd);
}

int16_t DosDrive::allocateHandle() {
    for (int i = 0; i < kMaxOpenFiles; ++i)
        if (!openFiles[i].used) return static_cast<int16_t>(i);
    return -1;
}

DosDrive::OpenFile* DosDrive::fileFor(int16_t handle) {
    if (handle < 0 || handle >= kMaxOpenFiles || !openFiles[handle].used) return nullptr;
    return &openFiles[handle];
}

bool DosDrive::deliverNextMatch() {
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

std::vector<DosDirectoryEntry> DosDrive::list() {
    const Listing& l = listing.current();
    std::vector<DosDirectoryEntry> entries;
    entries.reserve(l.files.size());
    for (const Listing::File& f : l.files) entries.push_back({std::string(l.hostName(f)), f.dosName});
    return entries;
}

std::string DosDrive::resolveHostName(const std::string& name, bool* invalid) {
    return listing.current().resolve(name, invalid);
}

void DosDrive::noteFile(const DosFileIdentity& file) {
    HostFileId id{file.device, file.inode, file.birthNs};
    if (std::find(seen.begin(), seen.end(), id) == seen.end()) seen.push_back(id);
}

std::string DosDrive::resolve(const std::string& name, bool* invalid) {
    std::string hostName = resolveHostName(name, invalid);
    return hostName.empty() ? "" : hostPath(hostName);
}

int16_t DosDrive::openForReading(const std::string& name) {
    bool invalid = false;
    std::string hostName = resolveHostName(name, &invalid);
    if (hostName.empty()) {
        error = invalid ? "the name is not allowed" : "no such file";
        struct stat st;
        int looked = invalid ? -1 : lstat(hostPath(withoutDrive(name)).c_str(), &st);
        if (looked != 0 && !invalid && errno == EACCES) {
            // A directory that may not be entered: whether the file is there
            // is not known.
            error = hostErrorText(errno);
        } else if (looked == 0) {
            error = S_ISDIR(st.st_mode) ? "is a directory" : "not a plain file";
            if (S_ISREG(st.st_mode)) {
                // A plain file the listing left out: hidden, or in a
                // directory that may not be listed.
                error = "no such file";
                if (DIR* dir = opendir(root().c_str()))
                    closedir(dir);
                else
                    error = hostErrorText(errno);
            }
        }
        return -1;
    }
    int16_t h = allocateHandle();
    if (h < 0) {
        error = "too many open files";
        return -1;
    }
    // Non-blocking, so that a FIFO of that name cannot stop the program.
    int fd = open(hostPath(hostName).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = hostErrorText(errno);
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? "is a directory" : "not a plain file";
        ::close(fd);
        return -1;
    }
    OpenFile& f = openFiles[h];
    f = OpenFile{};
    f.used = true;
    f.fd = fd;
    f.lines.emplace(fd, kMaxBankLineBytes);
    HostFileId id = hostFileIdOfOpenFile(fd);
    f.file = {hostName, id.device, id.inode, id.birthNs};
    noteFile(f.file);
    return h;
}

DosLineResult DosDrive::readLine(int16_t handle, char* buffer, size_t capacity, size_t* length) {
    OpenFile* f = fileFor(handle);
    *length = 0;
    if (f == nullptr || f->writing) {
        error = "bad file handle";
        return DosLineResult::error;
    }
    switch (f->lines->next(buffer, capacity, length)) {
    case LineRead::line: return DosLineResult::line;
    case LineRead::end: return DosLineResult::end;
    case LineRead::tooLong: error = "a line is far too long for a bank file"; break;
    case LineRead::error: error = hostErrorText(f->lines->readError()); break;
    }
    return DosLineResult::error;
}

// Opens a new version of the file of that name in the directory.
int16_t DosDrive::createHostFile(const std::string& hostName, const HostWriteOptions& options) {
    int16_t h = allocateHandle();
    if (h < 0) {
        error = "too many open files";
        return -1;
    }
    auto writer = std::make_unique<HostFileWriter>();
    if (!writer->begin(hostPath(hostName), options)) {
        error = writer->error();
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

int16_t DosDrive::create(const std::string& name) {
    bool invalid = false;
    std::string hostName = resolveHostName(name, &invalid);
    if (invalid) {
        error = "the name is not allowed";
        return -1;
    }
    std::string n = withoutDrive(name);
    for (unsigned char c : n)
        if (c < 32 || std::strchr("\"*?<>|", c) != nullptr) {
            error = "the name is not allowed";
            return -1;
        }
    // A name that starts with "." would make a hidden file, which no listing
    // shows and no Open finds again.
    if (n[0] == '.') {
        error = "the name is not allowed";
        return -1;
    }
    // The file the name finds, or a new one of that name. What the listing
    // leaves out under the name (a directory, a FIFO, a device) is refused
    // by the writer.
    return createHostFile(hostName.empty() ? n : hostName, {});
}

int16_t DosDrive::createSame(const DosFileIdentity& file) {
    if (file.hostName.empty()) {
        error = "no such file";
        return -1;
    }
    HostWriteOptions options;
    options.sameFileAs = HostFileId{file.device, file.inode, file.birthNs};
    listing.current();  // the names as they are before the save; see nameFor()
    int16_t h = createHostFile(file.hostName, options);
    if (h >= 0) openFiles[h].sameFile = true;
    return h;
}

std::string DosDrive::nameFor(const DosFileIdentity& file, const std::string& shown) {
    if (file.hostName.empty()) return shown;
    // Right after a save of the file, the listing read as the save began
    // still holds the directory's names: the new version took the place of
    // the old under the same name, and the save's temporary files are
    // hidden. The directory is read again at the next lookup.
    const Listing* saved = listing.listingSaved(file.hostName);
    const Listing& l = saved != nullptr ? *saved : listing.current();
    if (l.resolve(shown, nullptr) == file.hostName) return shown;
    const Listing::File* f = l.fileNamed(file.hostName);
    return f != nullptr ? f->dosName : shown;
}

bool DosDrive::writeLine(int16_t handle, const std::string& text) {
    OpenFile* f = fileFor(handle);
    if (f == nullptr || !f->writing) {
        error = "bad file handle";
        return false;
    }
    if (f->failed) return false;
    std::string line = text + "\r\n";
    if (!f->writer->write(line.data(), line.size())) {
        error = f->writer->error();
        f->failed = true;
        return false;
    }
    return true;
}

bool DosDrive::close(int16_t handle, DosFileIdentity* file) {
    OpenFile* f = fileFor(handle);
    if (f == nullptr) {
        error = "bad file handle";
        return false;
    }
    bool ok = true;
    if (f->writing) {
        if (f->failed) {
            f->writer->abandon();
            ok = false;
        } else if (!f->writer->commit()) {
            error = f->writer->error();
            ok = false;
        } else {
            HostFileId id = f->writer->written();
            f->file.device = id.device;
            f->file.inode = id.inode;
            f->file.birthNs = id.birthNs;
            noteFile(f->file);
            if (f->sameFile) listing.noteSaved(f->file.hostName);
            if (replacedHook && !replacedHook()) {
                error = "the file could not be kept";
                ok = false;
            }
        }
    } else {
        ::close(f->fd);
    }
    if (ok && file) *file = f->file;
    *f = OpenFile{};
    return ok;
}

bool DosDrive::findFirst(const std::string& pattern, uint16_t attributes) {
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
    std::string u = dosUpper(p);
    const DosEntryLayout wanted = dosEntryLayout(p, true);
    const Listing& l = listing.current();
    for (const Listing::File& f : l.files)
        if (dosLayoutMatches(wanted, dosEntryLayout(f.dosName, false)) || (!wild && sameInUpperCase(l.hostName(f), u)))
            searchMatches.push_back(f.dosName);
    return deliverNextMatch();
}
