#include "dos/dos_names.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace {

bool isDosNameChar(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return true;
    if (c >= '0' && c <= '9') return true;
    return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != 0;
}

// The first `most` characters that a part of a name gives an alias: upper
// case, blanks and "." dropped, other invalid characters as "_".
std::string aliasPart(std::string_view part, size_t most) {
    std::string r;
    for (char ch : part) {
        if (r.size() == most) break;
        unsigned char c = static_cast<unsigned char>(dosUpperChar(ch));
        if (c == ' ' || c == '.') continue;
        r.push_back(isDosNameChar(c) ? static_cast<char>(c) : '_');
    }
    return r;
}

constexpr int kPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000};

}  // namespace

char dosUpperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string dosUpper(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = dosUpperChar(c);
    return r;
}

bool sameInUpperCase(std::string_view name, std::string_view upperName) {
    if (name.size() != upperName.size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (dosUpperChar(name[i]) != upperName[i]) return false;
    return true;
}

void splitDosName(std::string_view name, std::string_view* base, std::string_view* ext) {
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) {
        *base = name;
        *ext = {};
    } else {
        *base = name.substr(0, dot);
        *ext = name.substr(dot + 1);
    }
}

std::string withoutDrive(const std::string& name) {
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        return name.substr(2);
    return name;
}

bool dosIsShortName(std::string_view name) {
    if (name.empty() || name.size() > 12 || name[0] == '.') return false;
    size_t dot = name.find('.');
    std::string_view base = name.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
    if (ext.find('.') != std::string_view::npos) return false;
    if (dot != std::string_view::npos && ext.empty()) return false;
    for (std::string_view part : {base, ext})
        for (unsigned char c : part)
            if (!isDosNameChar(c)) return false;
    return true;
}

std::vector<std::string> dosNamesOfSorted(const std::vector<std::string_view>& names) {
    std::vector<std::string> dosNames(names.size());
    // First the names that are DOS names already, then those that only lack
    // the upper case, then the aliases. A name of the first pass is a host
    // name, found among the sorted names; only the second pass's are kept.
    for (size_t i = 0; i < names.size(); ++i)
        if (dosIsShortName(names[i])) dosNames[i] = names[i];
    std::unordered_set<std::string> upperCased;
    for (size_t i = 0; i < names.size(); ++i) {
        if (!dosNames[i].empty() || names[i].size() > 12) continue;
        std::string u = dosUpper(names[i]);
        if (!dosIsShortName(u) || std::binary_search(names.begin(), names.end(), u)) continue;
        if (upperCased.insert(u).second) dosNames[i] = std::move(u);
    }
    // Every alias holds a "~"; so do few other names.
    std::unordered_set<std::string_view> taken;
    for (const std::string& n : dosNames)
        if (n.find('~') != std::string::npos) taken.insert(n);
    // A name gets the smallest number whose alias is free. The numbers of
    // d digits (d = 1 to 7) make the aliases of the first 7 - d characters
    // of the base, shared by all the names whose base starts the same; for
    // each such start the next number to try is kept, every number below it
    // being taken. An alias says which start and number made it, so aliases
    // of other starts never meet, and only the names of the first two
    // passes are ever in the way: each is stepped over once, and the
    // numbering is linear in the number of names, however many of them
    // share their first characters. The names of one base and extension
    // also keep the fewest digits whose numbers are not all taken; they
    // mostly stand together in byte order, so the last one's entries are
    // kept at hand.
    std::unordered_map<std::string, int> nextNumber, fewestDigits;
    std::string group, numbers;
    int* digitsOfGroup = nullptr;
    int* nextOfNumbers = nullptr;
    for (size_t i = 0; i < names.size(); ++i) {
        if (!dosNames[i].empty()) continue;
        std::string_view hostBase, hostExt;
        splitDosName(names[i], &hostBase, &hostExt);
        std::string base = aliasPart(hostBase, 6);
        const std::string ext = aliasPart(hostExt, 3);
        if (base.empty()) base = "_";
        if (std::string g = base + "." + ext; digitsOfGroup == nullptr || g != group) {
            digitsOfGroup = &fewestDigits.try_emplace(g, 1).first->second;
            group = std::move(g);
        }
        int& digits = *digitsOfGroup;
        for (; digits <= 7; ++digits) {
            const int least = kPowersOfTen[digits - 1];
            const std::string start = base.substr(0, static_cast<size_t>(7 - digits));
            if (std::string key = std::to_string(digits) + start + "." + ext;
                nextOfNumbers == nullptr || key != numbers) {
                nextOfNumbers = &nextNumber.try_emplace(key, least).first->second;
                numbers = std::move(key);
            }
            int& next = *nextOfNumbers;
            for (; next < least * 10; ++next) {
                std::string alias = start + "~" + std::to_string(next);
                if (!ext.empty()) alias += "." + ext;
                if (taken.empty() || !taken.count(alias)) {
                    dosNames[i] = std::move(alias);
                    ++next;
                    break;
                }
            }
            if (!dosNames[i].empty()) break;
        }
    }
    return dosNames;
}

std::vector<std::string> dosNamesOf(const std::vector<std::string>& hostNames) {
    return dosNamesOfSorted(std::vector<std::string_view>(hostNames.begin(), hostNames.end()));
}

DosEntryLayout dosEntryLayout(std::string_view text, bool isPattern) {
    DosEntryLayout out;
    out.fill(' ');
    size_t dot = text.rfind('.');
    if (dot == 0) dot = std::string_view::npos;
    std::string_view base = dot == std::string_view::npos ? text : text.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    auto fill = [&](std::string_view part, int at, int width) {
        for (int i = 0; i < width && i < static_cast<int>(part.size()); ++i) {
            if (isPattern && part[i] == '*') {
                for (int j = i; j < width; ++j) out[at + j] = '?';
                return;
            }
            out[at + i] = dosUpperChar(part[i]);
        }
    };
    fill(base, 0, 8);
    fill(ext, 8, 3);
    return out;
}

bool dosLayoutMatches(const DosEntryLayout& pattern, const DosEntryLayout& name) {
    for (int i = 0; i < 11; ++i)
        if (pattern[i] != '?' && pattern[i] != name[i]) return false;
    return true;
}

bool dosWildcardMatch(const std::string& pattern, const std::string& dosName) {
    // Both sides are laid out in the 11 character fields of a DOS directory
    // entry.
    return dosLayoutMatches(dosEntryLayout(pattern, true), dosEntryLayout(dosName, false));
}

std::string dosCutTo83(std::string_view u) {
    std::string_view base, ext;
    splitDosName(u, &base, &ext);
    auto field = [](std::string_view part, size_t width) {
        std::string f(part.substr(0, width));
        while (!f.empty() && f.back() == ' ') f.pop_back();
        return f;
    };
    return field(base, 8) + (field(ext, 3).empty() ? "" : "." + field(ext, 3));
}
