#include "tools/sfxtool/cli/output.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "machine/module_reset.h"
#include "tools/sfxtool/cli/arguments.h"
#include "tools/sfxtool/cli/bank_files.h"

bool writeFileAtomically(const std::string& path, const std::string& data) {
    std::string error;
    if (writeHostFileAtomically(path, data, &error, outputChecks())) return true;
    sayLine("sfxtool: cannot write " + path + ": " + error);
    return false;
}

HostWriteOptions outputChecks() {
    HostWriteOptions options;
    options.inputs = banksOfThisRun();
    options.names = bankNamesOfThisRun();
    return options;
}

namespace {
bool writtenBank = false;
int stdoutError = 0;  // errno of the first write to standard output that failed
const ModuleReset reset("sfxtool's outputs", [] {
    writtenBank = false;
    stdoutError = 0;
});
}  // namespace

void noteBankWritten() { writtenBank = true; }

bool bankWritten() { return writtenBank; }

namespace {
ssize_t writeStandardOutput(void*, const char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = write(STDOUT_FILENO, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (stdoutError == 0) stdoutError = n < 0 ? errno : EIO;
            return 0;  // for a cookie stream, 0 is a failed write
        }
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(size);
}
}  // namespace

void keepStandardOutputErrors() {
    cookie_io_functions_t io{};
    io.write = writeStandardOutput;
    FILE* out = fopencookie(nullptr, "w", io);
    if (out == nullptr) return;
    // Buffered as the C library buffers standard output: by line on a
    // terminal, in blocks elsewhere.
    setvbuf(out, nullptr, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, BUFSIZ);
    std::fflush(stdout);
    stdout = out;
}

std::string standardOutputError() {
    if (stdoutError == 0) return std::ferror(stdout) ? "a write failed" : "";
    if (stdoutError == EBADF)
        return fcntl(STDOUT_FILENO, F_GETFL) < 0 ? "standard output is closed"
                                                 : "standard output is not open for writing";
    return hostErrorText(stdoutError);
}
