// The bank name a command tail names, and the start-up's look-up of it: the
// name is the tail's base name in capitals plus ".SFX" (empty only for a
// blank tail), fileExists answers 0 or 1 for it, and a name without
// wildcards that fileExists finds is one that the reader finds too.
#include <cstdint>
#include <string>
#include <sys/stat.h>

#include "app/startup.h"
#include "files/bank_file.h"
#include "fuzz_support.h"
#include "dos/dos_drive.h"
#include "machine/backend.h"
#include "machine/platform.h"

namespace {

void makeDirectory() {
    const std::string& dir = fuzzScratchDir();
    const char* files[] = {"BOOM.SFX", "boom2.sfx", "my boom.sfx", "Long Name Bank.sfx", "caf\xe9.sfx",
                           "A.SFX",    "README",    ".SFX",        "x.y.z.sfx",          "BOOMBOXX.SFX"};
    for (const char* f : files) writeWholeFile(dir + "/" + f, "x\r\n", 3);
    mkdir((dir + "/DIR.SFX").c_str(), 0755);
    symlink("LOOP.SFX", (dir + "/LOOP.SFX").c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    makeDirectory();
    fuzzDriveAt(fuzzScratchDir());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string tail(reinterpret_cast<const char*>(data), size);
    std::string name = bankNameFromCommandTail(tail);

    size_t first = tail.find_first_not_of(' ');
    bool blank = first == std::string::npos;
    FUZZ_CHECK(name.empty() == blank);
    if (blank) return 0;
    FUZZ_CHECK(name.size() >= 4 && name.compare(name.size() - 4, 4, ".SFX") == 0);
    std::string base = name.substr(0, name.size() - 4);
    FUZZ_CHECK(base.find('\\') == std::string::npos && base.find('.') == std::string::npos);
    for (char c : base) FUZZ_CHECK(!(c >= 'a' && c <= 'z'));
    FUZZ_CHECK(base.size() <= tail.size());
    if (base.empty() || base[0] != ' ') FUZZ_CHECK(bankNameFromCommandTail(name) == name);

    int found = fileExists(name);
    FUZZ_CHECK(found == 0 || found == 1);
    if (found == 1 && name.find_first_of("*?") == std::string::npos) {
        // Start-up loads what fileExists found: the reader must find the
        // same file (it may still fail to read it, as the link loop).
        int16_t h = dosOpenForReading(name);
        if (h < 0) {
            std::string why = dosLastError();
            if (why == "no such file" || why == "the name is not allowed") {
                std::fprintf(stderr, "found but not opened: '%s': %s\n", name.c_str(), why.c_str());
                FUZZ_CHECK(false);
            }
        } else {
            dosClose(h);
        }
    }
    return 0;
}
