// A host directory as a DOS drive: the program's current directory, with
// case-blind names, DOS short aliases for names that are not 8.3
// (dos/dos_names.h), the DOS wildcard rule, a listing kept while the
// directory does not change (dos/directory_listing.h), and whole-file
// replacement on save. Whoever runs the program owns one: the machine the
// editor runs on (its DOS services of machine/platform.h are this drive's),
// and each sfxtool command for the directory of each bank it names.
//
// Saving: create() and close() write the new version through the host's
// atomic writer (host/host_file.h), which puts it in the place of the old
// file only once it is complete on the disk, so a failed save leaves the
// old file as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dos/directory_listing.h"
#include "host/host_file.h"
#include "machine/platform.h"

struct DosDirectoryEntry {
    std::string hostName;  // the name on disk
    std::string dosName;   // as DOS reports it: upper case, 8.3
};

class DosDrive {
public:
    // The drive on a host directory ("." by default).
    explicit DosDrive(std::string hostDirectory = ".");
    ~DosDrive();
    DosDrive(const DosDrive&) = delete;
    DosDrive& operator=(const DosDrive&) = delete;

    const std::string& root() const { return listing.directory(); }

    // --- the DOS services (see machine/platform.h for each)
    int16_t openForReading(const std::string& name);
    int16_t create(const std::string& name);
    int16_t createSame(const DosFileIdentity& file);
    std::string nameFor(const DosFileIdentity& file, const std::string& shown);
    DosLineResult readLine(int16_t handle, char* buffer, size_t capacity, size_t* length);
    bool writeLine(int16_t handle, const std::string& text);
    bool close(int16_t handle, DosFileIdentity* file = nullptr);
    std::string lastError() const { return error; }
    void setDiskTransferArea(uint8_t* area) { transferArea = area; }
    bool findFirst(const std::string& pattern, uint16_t attributes);
    bool findNext() { return deliverNextMatch(); }

    // --- for the host and the tools
    // Every plain, non-hidden file of the directory with its DOS name,
    // sorted by host name. The directory is read again only once it has
    // changed.
    std::vector<DosDirectoryEntry> list();
    // How often the directory has been read.
    uint64_t directoryReads() const { return listing.reads(); }
    // The host path a DOS name refers to, found without regard to case or by
    // its short alias; empty when no such file exists. *invalid is set when
    // the name can never be a file of this directory (a path, an empty
    // name).
    std::string resolve(const std::string& dosName, bool* invalid = nullptr);
    // Every file this drive has read or written (the files a DOS name
    // found), so that a tool's outputs can refuse to be one of them.
    const std::vector<HostFileId>& filesSeen() const { return seen; }
    // Called once a saved file has replaced the old one on the disk. A host
    // whose files live in memory until it copies them into lasting storage
    // (a browser) does that here; false when it could not, and then the
    // save fails with "the file could not be kept".
    void onFileReplaced(std::function<bool()> hook) { replacedHook = std::move(hook); }

private:
    struct OpenFile;
    static constexpr int kMaxOpenFiles = 8;

    std::string hostPath(const std::string& hostName) const { return root() + "/" + hostName; }
    std::string resolveHostName(const std::string& name, bool* invalid);
    int16_t allocateHandle();
    OpenFile* fileFor(int16_t handle);
    int16_t createHostFile(const std::string& hostName, const HostWriteOptions& options);
    void noteFile(const DosFileIdentity& file);
    bool deliverNextMatch();

    DirectoryListing listing;
    std::unique_ptr<OpenFile[]> openFiles;
    std::vector<HostFileId> seen;
    std::function<bool()> replacedHook;
    std::string error;
    uint8_t* transferArea = nullptr;
    std::vector<std::string> searchMatches;
    size_t searchNext = 0;
};
