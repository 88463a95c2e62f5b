#include "tools/sfxtool/output.h"

#include <cstdio>

#include "platform/dosfs.h"
#include "tools/sfxtool/bank_path.h"

bool writeFileAtomically(const std::string& path, const std::string& data) {
    std::string error;
    if (writeHostFileAtomically(path, data, &error, outputChecks())) return true;
    std::fprintf(stderr, "sfxtool: cannot write %s: %s\n", path.c_str(), error.c_str());
    return false;
}

HostWriteOptions outputChecks() {
    HostWriteOptions options;
    options.inputs = dosfsBankFiles();
    options.names = bankNamesOfThisRun();
    return options;
}

namespace {
bool writtenBank = false;
}

void noteBankWritten() { writtenBank = true; }

bool bankWritten() { return writtenBank; }
