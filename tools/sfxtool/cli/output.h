// The files sfxtool writes for the user (exports, port logs): every one of
// them goes through writeFileAtomically.
#pragma once

#include <string>

#include "host/host_file.h"

// Writes data to path atomically (a temporary file, then a rename over the
// path); false with one line on stderr naming the file and the reason when
// it failed. Refused: what the writer never replaces (host/host_file.h)
// and every bank this run has read or written.
bool writeFileAtomically(const std::string& path, const std::string& data);
// What every output of sfxtool is checked against.
HostWriteOptions outputChecks();

// A command whose result is a bank (generate, mutate, random, match, sbi
// import) calls this once the bank is written: from then on the command has
// done what it was for, and what it prints afterwards cannot undo that, so
// a report that cannot be written is a warning, not a failure (status 0).
// A script that retries on a failure must not change the bank twice.
void noteBankWritten();
bool bankWritten();

// Standard output through a stream that keeps why its first write failed:
// the C library's own stream forgets it once the write is over, and a
// closed standard output or a full disk was then reported as "a write
// failed" in some commands. Call before anything is printed.
void keepStandardOutputErrors();
// Why output to standard output failed ("standard output is closed", "the
// disk is full"); empty while nothing has.
std::string standardOutputError();
