#include "tools/sfxtool/cli/output.h"

#include <cstdio>

#include "tools/sfxtool/cli/bank_files.h"

bool writeFileAtomically(const std::string& path, const std::string& data) {
    std::string error;
    if (writeHostFileAtomically(path, data, &error, outputChecks())) return true;
    std::fprintf(stderr, "sfxtool: cannot write %s: %s\n", path.c_str(), error.c_str());
    return false;
}

HostWriteOptions outputChecks() {
    HostWriteOptions options;
    options.inputs = banksOfThisRun();
    return options;
}
