#include "hosts/headless/port_log_file.h"

namespace {
constexpr size_t kBufferBytes = 1 << 16;
}

bool PortLogFile::open(const std::string& target, const HostWriteOptions& options, std::string* error) {
    path = target;
    buffer.reserve(kBufferBytes + kPortLogLineMax);
    if (file.begin(path, options)) return true;
    *error = file.error();
    return false;
}

void PortLogFile::record(const PortOperation& operation) {
    char line[kPortLogLineMax];
    buffer.append(line, formatPortOperation(operation, line));
    if (buffer.size() >= kBufferBytes) flush();
}

bool PortLogFile::flush() {
    bool ok = file.write(buffer.data(), buffer.size());
    buffer.clear();
    return ok;
}

bool PortLogFile::commit(const std::vector<HostFileId>& refused, std::string* error) {
    HostFileId now;
    if (hostFileIdOf(path, &now))
        for (const HostFileId& id : refused)
            if (id == now) {
                file.abandon();
                *error = "it is the input file";
                return false;
            }
    if (flush() && file.commit()) return true;
    *error = file.error();
    file.abandon();
    return false;
}
