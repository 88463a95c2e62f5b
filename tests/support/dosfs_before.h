// The DOS drive's view of a directory as it was computed before the drive
// kept its listing: every answer read from the directory afresh, the
// aliases numbered by the first algorithm. The tests compare the drive's
// answers with these, and the chooser benchmark times both.
#pragma once

#include <string>
#include <vector>

#include "dos/dos_drive.h"

// The DOS names of host names given in byte order.
std::vector<std::string> dosNamesBefore(const std::vector<std::string>& sortedHostNames);

// driveInUse().list() of the directory.
std::vector<DosDirectoryEntry> dosfsListBefore(const std::string& directory);

// The host name a DOS name finds among the entries of such a listing
// (DosDrive::resolve without the directory); empty when none.
std::string resolveBefore(const std::vector<DosDirectoryEntry>& entries, const std::string& dosName);

// The DOS names find-first and find-next deliver for a pattern.
std::vector<std::string> findBefore(const std::vector<DosDirectoryEntry>& entries, const std::string& pattern);
