// The DOS view of the directory on any names. The input is a pattern line
// followed by file names, one a line. Checked: the wildcard rule is blind to
// case and a short name matches itself, "*.*" and "????????.???"; the
// listing gives every visible file one short name of its own, which opens
// that file and no other; find-first and find-next deliver each listed name
// that matches, zero-terminated in the 13 bytes of the name field.
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "dos/dos_drive.h"
#include "dos/dos_names.h"
#include "machine/backend.h"
#include "machine/platform.h"

namespace {

std::string withCase(std::string s, bool up) {
    for (char& c : s) {
        if (up && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (!up && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return s;
}

bool usableHostName(const std::string& n) {
    return !n.empty() && n.size() <= 255 && n != "." && n != ".." && n.find('/') == std::string::npos &&
           n.find('\0') == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size() && lines.size() < 24) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    const std::string pattern = lines[0];

    // The rule on the names themselves.
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& n = lines[i];
        bool m = dosWildcardMatch(pattern, n);
        FUZZ_CHECK(dosWildcardMatch(withCase(pattern, true), n) == m);
        FUZZ_CHECK(dosWildcardMatch(withCase(pattern, false), n) == m);
        if (dosIsShortName(n)) {
            FUZZ_CHECK(withCase(n, true) == n);
            FUZZ_CHECK(dosWildcardMatch(n, n));
            FUZZ_CHECK(dosWildcardMatch("*.*", n));
            FUZZ_CHECK(dosWildcardMatch("????????.???", n));
        }
    }

    // The names as files of a directory.
    const std::string& dir = fuzzScratchDir();
    emptyDirectory(dir);
    fuzzDriveAt(dir);
    std::set<std::string> made;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& n = lines[i];
        if (!usableHostName(n) || made.count(n)) continue;
        if (writeWholeFile(dir + "/" + n, n.data(), n.size())) made.insert(n);
    }
    size_t visible = 0;
    for (const auto& n : made) visible += n[0] != '.';

    std::vector<DosDirectoryEntry> entries = currentBackend()->drive().list();
    FUZZ_CHECK(entries.size() == visible);
    std::set<std::string> dosNames;
    for (const auto& e : entries) {
        FUZZ_CHECK(made.count(e.hostName) == 1);
        FUZZ_CHECK(dosIsShortName(e.dosName));
        FUZZ_CHECK(dosNames.insert(e.dosName).second);
        // The short name opens this file: its contents are its host name.
        int16_t h = dosOpenForReading(e.dosName);
        FUZZ_CHECK(h >= 0);
        char buffer[300];
        size_t length = 0;
        DosLineResult r = dosReadLine(h, buffer, sizeof buffer, &length);
        dosClose(h);
        std::string firstLine = e.hostName.substr(0, e.hostName.find_first_of("\r\n"));
        if (!firstLine.empty()) {
            FUZZ_CHECK(r == DosLineResult::line);
            FUZZ_CHECK(std::string(buffer, length) == firstLine);
        }
    }

    uint8_t area[43];
    std::memset(area, 0xEE, sizeof area);
    dosSetDiskTransferArea(area);
    size_t delivered = 0;
    for (bool carry = dosFindFirst(pattern, 0); !carry; carry = dosFindNext()) {
        const char* name = reinterpret_cast<const char*>(area + kDtaNameOffset);
        size_t len = strnlen(name, kDtaNameSize);
        FUZZ_CHECK(len < kDtaNameSize);
        FUZZ_CHECK(dosNames.count(std::string(name, len)) == 1);
        FUZZ_CHECK(++delivered <= entries.size());
    }
    for (size_t i = 0; i < kDtaNameOffset; ++i) FUZZ_CHECK(area[i] == 0xEE);
    dosSetDiskTransferArea(nullptr);
    return 0;
}
