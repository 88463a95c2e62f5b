// Banks named by paths of the host, as sfxtool reads and writes them. Each
// read and each write goes through a DOS drive of its own on the path's
// directory (dos/dos_drive.h), so the path's file name is found as the
// editor finds it (without regard to case, or by its DOS alias), and the
// bank is read and written by the editor's rules (bank/bank.h) into a Bank
// value the command holds.
#pragma once

#include <string>
#include <vector>

#include "bank/bank.h"
#include "host/host_file.h"
#include "machine/platform.h"

// Where a bank was read from, for the write that goes back into it.
struct BankFile {
    std::string path;
    DosFileIdentity file;       // the file read
    bool looksLikeBank = true;  // false: no line reads as a register string
    // The text of each of its 26 lines as the file holds them (without the
    // line end, a byte-order mark included): what a write of one slot keeps.
    std::vector<std::string> lines;
};

// Reads the bank at path; on failure prints one line on stderr naming the
// file and the reason and returns false. A file that holds no register
// string is read (as the editor reads it) with a note.
bool readBankAt(const std::string& path, Bank* bank, BankFile* file = nullptr);
// Writes the bank into the file that was read (the old file is replaced
// only once the new one is complete); on failure prints one line on stderr
// and returns false.
bool writeBankInto(const BankFile& file, const Bank& bank);
// Writes the 26 lines (each then ends in CR LF) into the file that was
// read, as writeBankInto does.
bool writeLinesInto(const BankFile& file, const std::vector<std::string>& lines);
// Writes the bank as a new file at path, where there is no file yet. On
// failure (a file is there, or it cannot be made) prints one line on stderr
// and returns false.
bool createBankAt(const std::string& path, const Bank& bank);
// True when the path's name finds a file, the way a read finds it; also for
// a path that names no file ("dir/"), which the read then reports.
bool bankFileThere(const std::string& path);

// Every bank file this run has read or written, so that an output can
// refuse to be one of them.
const std::vector<HostFileId>& banksOfThisRun();
// And their names: on the bank's drive a name is found without regard to
// case, so "new.sfx" beside NEW.SFX is the bank too. A bank read is noted
// as an input; noteBankToMake() adds the bank a command is about to make.
void noteBankToMake(const std::string& path);
const std::vector<HostNameInDirectory>& bankNamesOfThisRun();

// The directory part of a host path ("." when there is none) and the rest.
void splitHostPath(const std::string& path, std::string* dir, std::string* base);
// The part after the last '/'.
std::string hostBaseName(const std::string& path);
