// Banks named by paths of the host. The editor's bank file reads and writes
// names of its DOS drive; sfxtool's commands take any path, so each load or
// save sets the drive to the path's directory for the length of the call.
#pragma once

#include <string>

#include "platform/host_file.h"
#include <vector>

// Loads the bank at path into EffectTable; on failure prints one line on
// stderr naming the file and the reason and returns false.
bool loadBankFromPath(const std::string& path);
// The text of each line of the bank loadBankFromPath() read last, as the
// file holds it (without its line end, a byte-order mark included): 26
// lines, or none when the file could not be read again.
const std::vector<std::string>& bankLinesAsRead();
// Writes the 26 lines (each then ends in CR LF) into the bank that
// loadBankFromPath() read from that path (the old file is replaced only
// once the new one is complete); on failure prints one line on stderr and
// returns false.
bool saveLinesToPath(const std::string& path, const std::vector<std::string>& lines);

// Writes EffectTable as a new bank at path, where there is no file yet;
// later saves to the path go into it. On failure (a file is there, or it
// cannot be made) prints one line on stderr and returns false.
bool createBankAtPath(const std::string& path);

// The names of the banks this run reads or makes, for its other outputs to
// keep clear of: on the bank's drive a name is found without regard to
// case, so "new.sfx" beside NEW.SFX is the bank too. A bank read is noted
// as an input; noteBankToMake() adds the bank a command is about to make.
void noteBankToMake(const std::string& path);
const std::vector<HostNameInDirectory>& bankNamesOfThisRun();

// The DOS drive set to a host path's directory for the life of the object,
// and the path's file name in it (empty for "dir/"); the drive it was
// before comes back at the end.
class DriveAtPath {
public:
    explicit DriveAtPath(const std::string& path);
    ~DriveAtPath();
    DriveAtPath(const DriveAtPath&) = delete;
    DriveAtPath& operator=(const DriveAtPath&) = delete;
    const std::string& fileName() const { return base; }

private:
    std::string before, base;
};

// The directory part of a host path ("." when there is none) and the rest.
void splitHostPath(const std::string& path, std::string* dir, std::string* base);
// The part after the last '/'.
std::string hostBaseName(const std::string& path);
