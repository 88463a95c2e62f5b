// The first implementation, kept as it stood (only cut off from the drive's
// state): the oracle of the DOS drive (dos/).
#include "support/dosfs_before.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <map>
#include <set>
#include <sys/stat.h>

namespace {

bool isDosNameChar(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return true;
    if (c >= '0' && c <= '9') return true;
    return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != 0;
}

std::string upper(const std::string& s) {
    std::string r = s;
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

void splitName(const std::string& name, std::string* base, std::string* ext) {
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) {
        *base = name;
        ext->clear();
    } else {
        *base = name.substr(0, dot);
        *ext = name.substr(dot + 1);
    }
}

std::string sanitizeForAlias(const std::string& part) {
    std::string r;
    for (unsigned char c : upper(part)) {
        if (c == ' ' || c == '.') continue;
        r.push_back(isDosNameChar(c) ? static_cast<char>(c) : '_');
    }
    return r;
}

std::string withoutDrive(const std::string& name) {
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        return name.substr(2);
    return name;
}

bool isShortNameBefore(const std::string& name) {
    if (name.empty() || name[0] == '.') return false;
    size_t dot = name.find('.');
    std::string base = name.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
    if (ext.find('.') != std::string::npos) return false;
    if (dot != std::string::npos && ext.empty()) return false;
    for (unsigned char c : base + ext)
        if (!isDosNameChar(c)) return false;
    return true;
}

bool wildcardMatchBefore(const std::string& pattern, const std::string& dosName) {
    // Both sides are laid out in the 11 character fields of a DOS directory
    // entry, name and extension padded with blanks; "*" fills the rest of its
    // field with "?".
    auto layout = [](const std::string& text, bool isPattern, char out[11]) {
        std::memset(out, ' ', 11);
        std::string s = upper(text);
        size_t dot = s.rfind('.');
        if (dot == 0) dot = std::string::npos;
        std::string base = dot == std::string::npos ? s : s.substr(0, dot);
        std::string ext = dot == std::string::npos ? "" : s.substr(dot + 1);
        auto fill = [&](const std::string& part, int at, int width) {
            for (int i = 0; i < width && i < static_cast<int>(part.size()); ++i) {
                if (isPattern && part[i] == '*') {
                    for (int j = i; j < width; ++j) out[at + j] = '?';
                    return;
                }
                out[at + i] = part[i];
            }
        };
        fill(base, 0, 8);
        fill(ext, 8, 3);
    };
    char p[11], n[11];
    layout(pattern, true, p);
    layout(dosName, false, n);
    for (int i = 0; i < 11; ++i)
        if (p[i] != '?' && p[i] != n[i]) return false;
    return true;
}

}  // namespace

std::vector<std::string> dosNamesBefore(const std::vector<std::string>& names) {
    std::vector<std::string> dosNames(names.size());
    std::set<std::string> taken;
    for (size_t i = 0; i < names.size(); ++i)
        if (isShortNameBefore(names[i])) {
            dosNames[i] = names[i];
            taken.insert(names[i]);
        }
    for (size_t i = 0; i < names.size(); ++i) {
        if (!dosNames[i].empty()) continue;
        std::string u = upper(names[i]);
        if (isShortNameBefore(u) && !taken.count(u)) {
            dosNames[i] = u;
            taken.insert(u);
        }
    }
    std::map<std::string, int> nextNumber;
    for (size_t i = 0; i < names.size(); ++i) {
        if (!dosNames[i].empty()) continue;
        std::string base, ext;
        splitName(names[i], &base, &ext);
        base = sanitizeForAlias(base);
        ext = sanitizeForAlias(ext).substr(0, 3);
        if (base.empty()) base = "_";
        int& first = nextNumber[base.substr(0, 6) + "." + ext];
        if (first == 0) first = 1;
        for (int n = first; n < 10000000; ++n) {
            std::string tail = "~" + std::to_string(n);
            std::string alias = base.substr(0, 8 - tail.size()) + tail;
            if (!ext.empty()) alias += "." + ext;
            if (!taken.count(alias)) {
                dosNames[i] = alias;
                taken.insert(alias);
                first = n + 1;
                break;
            }
        }
    }
    return dosNames;
}

std::vector<DosDirectoryEntry> dosfsListBefore(const std::string& directory) {
    std::vector<DosDirectoryEntry> entries;
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) return entries;
    std::vector<std::string> names;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name.empty() || name[0] == '.') continue;
        if (e->d_type == DT_REG) {
            names.push_back(name);
            continue;
        }
        if (e->d_type != DT_LNK && e->d_type != DT_UNKNOWN) continue;
        struct stat st;
        std::string path = directory + "/" + name;
        if (stat(path.c_str(), &st) == 0) {
            if (!S_ISREG(st.st_mode)) continue;
        } else {
            if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) continue;
        }
        names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    std::vector<std::string> dosNames = dosNamesBefore(names);
    for (size_t i = 0; i < names.size(); ++i) entries.push_back({names[i], dosNames[i]});
    return entries;
}

std::string resolveBefore(const std::vector<DosDirectoryEntry>& entries, const std::string& name) {
    std::string n = withoutDrive(name);
    if (n.empty() || n == "." || n == ".." || n.find('/') != std::string::npos || n.find('\\') != std::string::npos ||
        n.find('\0') != std::string::npos)
        return "";
    for (const auto& e : entries)
        if (e.hostName == n) return e.hostName;
    std::string u = upper(n);
    for (const auto& e : entries)
        if (e.dosName == u) return e.hostName;
    for (const auto& e : entries)
        if (upper(e.hostName) == u) return e.hostName;
    std::string base, ext;
    splitName(u, &base, &ext);
    auto field = [](const std::string& part, size_t width) {
        std::string f = part.substr(0, width);
        while (!f.empty() && f.back() == ' ') f.pop_back();
        return f;
    };
    std::string cut = field(base, 8) + (field(ext, 3).empty() ? "" : "." + field(ext, 3));
    if (cut != u)
        for (const auto& e : entries)
            if (e.dosName == cut) return e.hostName;
    return "";
}

std::vector<std::string> findBefore(const std::vector<DosDirectoryEntry>& entries, const std::string& pattern) {
    std::vector<std::string> matches;
    std::string p = withoutDrive(pattern);
    if (p.find_first_of(std::string("/\\\0", 3)) != std::string::npos) return matches;
    bool wild = p.find_first_of("*?") != std::string::npos;
    std::string u = upper(p);
    for (const auto& e : entries)
        if (wildcardMatchBefore(p, e.dosName) || (!wild && upper(e.hostName) == u)) matches.push_back(e.dosName);
    return matches;
}
