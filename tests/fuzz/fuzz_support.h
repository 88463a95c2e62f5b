// Pieces shared by the fuzz targets: a scratch directory that lives as long
// as the fuzzing process, and a check that stops the run with a message.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "dos/dos_drive.h"
#include "hosts/headless/headless.h"
#include "tests/support/remove_tree.h"

// Stops the run as a finding; libFuzzer keeps the input that caused it.
#define FUZZ_CHECK(cond)                                                                  \
    do {                                                                                  \
        if (!(cond)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                 \
        }                                                                                 \
    } while (0)

// A directory of its own for this fuzzing process, removed at exit.
inline const std::string& fuzzScratchDir() {
    static std::string dir = [] {
        char tmpl[] = "/tmp/sfxed-fuzz-XXXXXX";
        char* d = mkdtemp(tmpl);
        if (d == nullptr) std::abort();
        std::string path = d;
        static std::string forExit;
        forExit = path;
        std::atexit([] { removeTree(forExit); });
        return path;
    }();
    return dir;
}

inline bool writeWholeFile(const std::string& path, const void* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    // An empty input may come as a null pointer, which fwrite must not get.
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

// A headless machine in use for the whole fuzzing process, with a fresh DOS
// drive on the directory: the DOS services of platform.h are its drive's.
inline DosDrive& fuzzDriveAt(const std::string& dir) {
    static HeadlessBackend machine;
    useBackend(&machine);
    machine.useDirectory(dir);
    return machine.drive();
}
