// The files of one host directory as a DOS drive lists them, kept while the
// directory has not changed: each lookup only compares the directory's
// identity, times, size and link count with those of the listing (and looks
// again at the files that are links, whose targets can change without the
// directory changing). A directory changed within the last clock ticks
// before it was listed is listed again at the next lookup, since a second
// change within the same tick can leave its times as they were.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The directory as DOS sees it: the host names one after the other in one
// text, and the files in the byte order of their host names. Every plain,
// non-hidden file is in it (a name starting with "." is hidden), and the
// links that lead to a plain file, nowhere or into a loop.
struct Listing {
    struct File {
        uint32_t at, size;  // of the host name in names
        std::string dosName;
    };
    std::string names;
    std::vector<File> files;
    std::string_view hostName(const File& f) const { return std::string_view(names).substr(f.at, f.size); }

    // The file of that host name; nullptr for none.
    const File* fileNamed(std::string_view hostName) const;
    // The host name a DOS name finds: the file of that very name, else the
    // one whose DOS name it is, else the one whose host name it is in upper
    // case, else the one of its 8.3 cut. Empty for none; *invalid is set
    // when the name can never be a file of a directory (a path, an empty
    // name).
    std::string resolve(const std::string& dosName, bool* invalid) const;
};

class DirectoryListing {
public:
    explicit DirectoryListing(std::string hostDirectory);

    const std::string& directory() const { return root; }
    // The listing of the directory as it is now.
    const Listing& current();
    // How often the directory has been read.
    uint64_t reads() const { return directoryReads; }

    // A file that was read has been saved under that host name: its new
    // version took the place of the old, so the names stay, but the
    // directory has changed and is read again at the next lookup. Until
    // then saved() gives the listing as it was.
    void noteSaved(const std::string& hostName);
    const Listing* listingSaved(const std::string& hostName) const;

private:
    // What tells that the directory has not changed since it was listed. A
    // process that has become another user (or a child that did) may not be
    // allowed to list it, so who asks is part of it.
    struct Stamp {
        uint64_t device = 0, inode = 0;
        int64_t modifiedNs = 0, changedNs = 0;
        int64_t size = 0;
        uint64_t links = 0;
        uint32_t user = 0, group = 0;
        bool operator==(const Stamp&) const = default;
    };
    bool holds() const;
    void read();
    std::string path(std::string_view hostName) const;

    std::string root;
    bool kept = false;
    Stamp stamp;
    // The files that are links, and whether each was listed.
    std::vector<std::pair<std::string, bool>> links;
    // The host name of the file saved since the listing was read.
    std::string savedUnder;
    Listing listing;
    uint64_t directoryReads = 0;
    // How long the last reading took.
    int64_t lastReadingNs = 0;
};
