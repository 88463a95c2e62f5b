// sfxtool's port log written as the program runs: one line per port
// operation ("out 388 B0", "in 388"), streamed through a buffer into the
// one writer of host files, which puts it in the place of the old file only
// when the run is over. Nothing of the log is kept in memory but the buffer.
#pragma once

#include <string>
#include <vector>

#include "host/host_file.h"
#include "machine/port_bus.h"

class PortLogFile : public PortLog {
public:
    // False and *error when the path cannot take the log.
    bool open(const std::string& path, const HostWriteOptions& options, std::string* error);
    void record(const PortOperation& operation) override;
    // Puts the log in place, unless the path now names one of the files in
    // refused (what the run read or wrote after the log was opened); false
    // and *error when it failed.
    bool commit(const std::vector<HostFileId>& refused, std::string* error);

private:
    bool flush();

    std::string path;
    HostFileWriter file;
    std::string buffer;
};
