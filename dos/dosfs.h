// The current directory as a DOS drive: case-blind names, DOS short aliases
// for names that are not 8.3, the DOS wildcard rule, and whole-file
// replacement on save. Both backends use it; the file calls of platform.h
// are implemented here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/host_file.h"

// The host directory that plays the current directory ("." by default).
void dosfsSetRoot(const std::string& hostDirectory);
const std::string& dosfsRoot();
// Called once a saved file has replaced the old one on the disk. A host
// whose files live in memory until it copies them into lasting storage (a
// browser) does that here; false when it could not, and then the save
// fails with "the file could not be kept".
void dosfsOnFileReplaced(std::function<bool()> hook);
// Everything back as when the program is loaded: open files closed (one
// being written is dropped, the old file stays), the search, the last
// error and the banks seen forgotten, "." the root.
void dosfsReset();

struct DosDirectoryEntry {
    std::string hostName;  // the name on disk
    std::string dosName;   // as DOS reports it: upper case, 8.3
};

// Every plain, non-hidden file of the directory with its DOS name, sorted by
// host name. A name starting with "." is hidden. The directory is read again
// only once it has changed.
std::vector<DosDirectoryEntry> dosfsList();

// How often the directory has been read since the program started.
uint64_t dosfsDirectoryReads();

// The DOS names of a directory's files, given their host names in byte
// order: what dosfsList() reports for them.
std::vector<std::string> dosNamesOf(const std::vector<std::string>& hostNames);

// The DOS 8.3 wildcard rule: "*" fills the rest of the name or extension
// with "?", "?" matches any character or none at the end, letters match
// without regard to case. The name is a DOS name.
bool dosWildcardMatch(const std::string& pattern, const std::string& dosName);

// True when the name is a valid DOS 8.3 name in upper case.
bool dosIsShortName(const std::string& name);

// The host path a DOS name refers to, found without regard to case or by
// its short alias; empty when no such file exists. *invalid is set when the
// name can never be a file of this directory (a path, an empty name).
std::string dosfsResolve(const std::string& dosName, bool* invalid = nullptr);

// Every bank file this process has read or written (the files a DOS name
// found), so that a tool's outputs can refuse to be one of them.
const std::vector<HostFileId>& dosfsBankFiles();
