#include "support/golden_record.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

#include "support/file_readers.h"

namespace fs = std::filesystem;

namespace {

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string bytesText(size_t count) { return std::to_string(count) + (count == 1 ? " byte" : " bytes"); }

bool isPng(const std::string& name) { return endsWith(name, ".png") || endsWith(name, ".PNG"); }

std::string readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string colourText(const std::vector<uint8_t>& palette, size_t entry) {
    if (4 * entry + 4 > palette.size()) return "none";
    char text[16];
    std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", palette[4 * entry], palette[4 * entry + 1],
                  palette[4 * entry + 2], palette[4 * entry + 3]);
    return text;
}

std::string paletteDifference(const DecodedPng& expected, const DecodedPng& actual) {
    if (expected.palette == actual.palette) return "";
    size_t entries = std::max(expected.palette.size(), actual.palette.size()) / 4;
    for (size_t i = 0; i < entries; ++i)
        if (colourText(expected.palette, i) != colourText(actual.palette, i))
            return "palette entry " + std::to_string(i) + " is " + colourText(actual.palette, i) + " where " +
                   colourText(expected.palette, i) + " was recorded";
    return "";
}

std::string pixelDifference(const DecodedPng& expected, const DecodedPng& actual) {
    const size_t bytesPerPixel = expected.indexed ? 1 : 4;
    int count = 0, left = expected.width, right = -1, top = expected.height, bottom = -1;
    for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < expected.width; ++x) {
            size_t at = bytesPerPixel * (static_cast<size_t>(y) * expected.width + x);
            if (std::equal(&expected.pixels[at], &expected.pixels[at] + bytesPerPixel, &actual.pixels[at])) continue;
            ++count;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    if (count == 0) return "";
    return std::to_string(count) + (count == 1 ? " pixel differs" : " pixels differ") + ", within x " +
           std::to_string(left) + " to " + std::to_string(right) + " and y " + std::to_string(top) + " to " +
           std::to_string(bottom);
}

std::string sizeText(const DecodedPng& picture) {
    return std::to_string(picture.width) + "x" + std::to_string(picture.height) +
           (picture.indexed ? " indexed" : " RGBA");
}

// A line of a text file as a message shows it, a CR as \r.
std::string shownLine(const std::string& line) {
    std::string shown;
    for (char c : line) shown += c == '\r' ? std::string("\\r") : std::string(1, c);
    return shown;
}

// The first line of two texts that differs.
std::string textDifference(const std::string& expected, const std::string& actual) {
    std::istringstream e(expected), a(actual);
    std::string le, la;
    for (int line = 1;; ++line) {
        bool he = static_cast<bool>(std::getline(e, le));
        bool ha = static_cast<bool>(std::getline(a, la));
        if (!he && !ha) return "the line breaks differ";
        if (!he || !ha || le != la)
            return "line " + std::to_string(line) + " differs\n      recorded: " + (he ? shownLine(le) : "(end)") +
                   "\n      now:      " + (ha ? shownLine(la) : "(end)");
    }
}

std::string byteDifference(const std::string& expected, const std::string& actual) {
    size_t at =
        std::mismatch(expected.begin(), expected.begin() + std::min(expected.size(), actual.size()), actual.begin())
            .first -
        expected.begin();
    return "differs from byte " + std::to_string(at) + " on (" + bytesText(actual.size()) + " where " +
           bytesText(expected.size()) + " recorded)";
}

std::string fileDifference(const std::string& name, const std::string& expected, const std::string& actual) {
    if (isPng(name)) return pictureDifference(expected, actual);
    if (expected == actual) return "";
    if (isPlainText(expected) && isPlainText(actual)) return textDifference(expected, actual);
    return byteDifference(expected, actual);
}

bool writeWhole(const fs::path& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
    out.close();
    return static_cast<bool>(out);
}

}  // namespace

std::string sizeAndHash(const std::string& data) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : data) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return bytesText(data.size()) + ", FNV-1a " + text;
}

bool isPlainText(const std::string& data) {
    return std::all_of(data.begin(), data.end(),
                       [](unsigned char c) { return (c >= 32 && c <= 126) || c == '\t' || c == '\r' || c == '\n'; });
}

bool storedAsItself(const std::string& name, const std::string& data) {
    if (isPng(name)) return true;
    if (isPlainText(data)) return data.size() <= kLargestStoredTextBytes;
    return data.size() <= kLargestStoredBinaryBytes;
}

std::string streamSection(const std::string& name, const std::string& data) {
    std::string heading = "--- " + name + ": " + bytesText(data.size());
    bool plain = std::all_of(data.begin(), data.end(),
                             [](unsigned char c) { return (c >= 32 && c <= 126) || c == '\t' || c == '\n'; });
    if (!plain && data.size() > kLargestStoredBinaryBytes) return "--- " + name + ": " + sizeAndHash(data) + "\n";
    std::string body;
    for (unsigned char c : data) {
        if (plain || (c >= 32 && c <= 126 && c != '\\') || c == '\t' || c == '\n') {
            body += static_cast<char>(c);
        } else if (c == '\\') {
            body += "\\\\";
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            body += hex;
        }
    }
    if (!plain) heading += ", escaped";
    if (!data.empty() && data.back() != '\n') {
        heading += ", no line break at the end";
        body += "\n";
    }
    return heading + "\n" + body;
}

std::string pictureDifference(const std::string& expectedPng, const std::string& actualPng) {
    if (expectedPng == actualPng) return "";
    DecodedPng expected, actual;
    std::string error;
    if (!decodePng(expectedPng, &expected, &error)) return "the recorded file is no PNG (" + error + ") and differs";
    if (!decodePng(actualPng, &actual, &error)) return "the file is no PNG (" + error + ") and differs";
    if (expected.width != actual.width || expected.height != actual.height || expected.indexed != actual.indexed)
        return "a picture of " + sizeText(actual) + " where one of " + sizeText(expected) + " was recorded";
    std::string palette = paletteDifference(expected, actual);
    std::string pixels = pixelDifference(expected, actual);
    if (!palette.empty() && !pixels.empty()) return palette + "; " + pixels;
    return palette + pixels;
}

std::vector<std::string> recordDifferences(const GoldenRecord& expected, const GoldenRecord& actual) {
    std::set<std::string> names;
    for (const auto& [name, data] : expected) names.insert(name);
    for (const auto& [name, data] : actual) names.insert(name);
    std::vector<std::string> differences;
    for (const auto& name : names) {
        auto e = expected.find(name);
        auto a = actual.find(name);
        if (a == actual.end())
            differences.push_back(name + ": recorded, but not made now");
        else if (e == expected.end())
            differences.push_back(name + ": made now, but not in the record");
        else if (std::string d = fileDifference(name, e->second, a->second); !d.empty())
            differences.push_back(name + ": " + d);
    }
    return differences;
}

GoldenRecord readRecord(const std::string& folder) {
    GoldenRecord record;
    std::error_code error;
    if (!fs::is_directory(folder, error)) return record;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::end(it); it.increment(error))
        if (it->is_regular_file(error))
            record[fs::relative(it->path(), folder).generic_string()] = readWhole(it->path());
    return record;
}

bool writeRecord(const std::string& folder, const GoldenRecord& record, std::string* error) {
    std::error_code e;
    GoldenRecord stored = readRecord(folder);
    for (const auto& [name, data] : stored)
        if (record.count(name) == 0 && !fs::remove(fs::path(folder) / name, e)) {
            *error = "cannot remove " + folder + "/" + name + ": " + e.message();
            return false;
        }
    for (const auto& [name, data] : record) {
        auto old = stored.find(name);
        if (old != stored.end() && fileDifference(name, old->second, data).empty()) continue;
        fs::path path = fs::path(folder) / name;
        fs::create_directories(path.parent_path(), e);
        if (e || !writeWhole(path, data)) {
            *error = "cannot write " + path.string();
            return false;
        }
    }
    // Folders that held only files the record no longer has.
    std::vector<fs::path> folders;
    for (auto it = fs::recursive_directory_iterator(folder, e); !e && it != fs::end(it); it.increment(e))
        if (it->is_directory(e)) folders.push_back(it->path());
    std::sort(folders.rbegin(), folders.rend());
    for (const auto& f : folders)
        if (fs::is_empty(f, e)) fs::remove(f, e);
    return true;
}
