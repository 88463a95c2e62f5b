// Whole files of the host: the one way this program puts a file on the disk
// (the bank save and every output of sfxtool and the screenshots), and the
// reader of small files that never blocks.
//
// A new version is written to a hidden temporary file beside the old one,
// flushed to the disk, given the old file's mode, owner and group, and
// renamed over it; then the directory is flushed, so that the rename lasts
// too. A reader never sees half a file and a failure leaves the old one as
// it was. Where a rename would change the file in a way the user did not ask
// for (another owner whom the process may not give the new version, a file
// with more than one name), the old file is rewritten in place once the
// complete copy beside it is on the disk; where the directory may not be
// written but the file may, a small file is rewritten in place after the
// room for it has been checked.
//
// What is never written: anything that is not a plain file (a directory, a
// FIFO, a device), a read-only file (also for root, who could), a link that
// is not the user's own or leads to a file that is not, and the files the
// caller names as its inputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Which file of the host a path stands for: its device and inode, and when
// the file system records it, the time the file was made, since a file
// made after another was removed often gets the same inode.
struct HostFileId {
    uint64_t device = 0, inode = 0;
    int64_t birthNs = 0;  // 0: not known
    bool operator==(const HostFileId& o) const {
        return device == o.device && inode == o.inode && (birthNs == 0 || o.birthNs == 0 || birthNs == o.birthNs);
    }
};

// The identity of the file a path names (through links); false when none.
bool hostFileIdOf(const std::string& path, HostFileId* id);
// The identity of an open file.
HostFileId hostFileIdOfOpenFile(int fd);

// A name in a directory that an output must not take, with the reason a
// refusal gives.
struct HostNameInDirectory {
    HostFileId directory;
    std::string name;
    // Compared without regard to the case of A to Z, as on a DOS drive:
    // there the two names are one file.
    bool caseBlind = false;
    std::string reason;
};
// The directory and name that path would be written as (the directory
// must exist); false when it does not.
bool hostNameInDirectoryOf(const std::string& path, HostNameInDirectory* name);
bool sameHostName(const HostNameInDirectory& a, const HostNameInDirectory& b);

struct HostWriteOptions {
    // Files the output must not be: what the same command reads.
    std::vector<HostFileId> inputs;
    // Names it must not take: what the same command writes besides it.
    std::vector<HostNameInDirectory> names;
    // When set, the path must still name this very file, or nothing is
    // written: a save goes into the file that was opened, not into one that
    // has taken its name since.
    std::optional<HostFileId> sameFileAs;
};

// One file being written. begin() checks the path and opens the new version,
// write() adds to it, commit() puts it in place; nothing on the disk changes
// before commit() succeeds. A writer dropped before commit() leaves nothing
// behind.
class HostFileWriter {
public:
    HostFileWriter();
    ~HostFileWriter();
    HostFileWriter(const HostFileWriter&) = delete;
    HostFileWriter& operator=(const HostFileWriter&) = delete;

    bool begin(const std::string& path, const HostWriteOptions& options = {});
    bool write(const void* data, size_t size);
    bool commit();
    void abandon();
    // Why the last call failed, in a few words ("the file is read-only").
    const std::string& error() const;
    // The file as it is once commit() has succeeded.
    HostFileId written() const;

private:
    struct State;
    std::unique_ptr<State> s;
};

// Where a test holds a save: called, when set, with the path being
// written just before the new version takes the old one's place (after the
// writes and the flush), so that a test can change what is at the path
// then. Null in use.
extern void (*hostSaveBeforeReplace)(const std::string& path);
// Set by a test to take the way a file system without an atomic exchange
// of two names takes.
extern bool hostSaveWithoutExchange;

// The whole file at once; false and *error (the reason) when it failed.
bool writeHostFileAtomically(const std::string& path, const std::string& data, std::string* error,
                             const HostWriteOptions& options = {});

// Reads at most maxBytes of a plain file. A FIFO, a device or a directory is
// refused without being read, so a reader never blocks. false and *error
// (the reason) when it failed; *id (when given) is the file read.
bool readHostFile(const std::string& path, size_t maxBytes, std::string* data, std::string* error,
                  HostFileId* id = nullptr);

// The few words this program uses for an errno value ("permission denied").
std::string hostErrorText(int err);

// From now on SIGINT, SIGTERM and SIGHUP first remove the temporary files
// this process is writing, then end it as they would have: a command
// stopped with Ctrl+C leaves no half-written file behind. A signal that is
// ignored or handled already is left so.
void removeHostTempFilesOnStop();

// The temporary files of a save start with this; a save removes those of
// earlier saves of the same file that a kill left behind.
constexpr const char* kHostTempPrefix = ".sfxed-save-";
