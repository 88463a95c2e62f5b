// The host's atomic writer and the reader that never blocks
// (host/host_file): what an output refuses, what a new version keeps of
// the old file (mode, owner, group, other names), the rewrite in place, the
// left-overs of killed saves, and fsync interrupted by a signal.
//
// fsync is replaced in this program by one that can be told to fail with
// EINTR or to kill the process (a save killed once its new version is
// complete).
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "files/bank_file.h"
#include "dos/dos_drive.h"
#include "hosts/headless/headless.h"
#include "host/host_file.h"
#include "support/test_support.h"

namespace {
int fsyncInterruptions = 0;  // the next fsync calls that fail with EINTR
int fsyncCalls = 0;          // how many there were
bool killAtFsync = false;    // the process dies at the next fsync (a killed save)
// The process dies at the next ftruncate: before it (-1) or after it (1).
int killAtFtruncate = 0;
}  // namespace

extern "C" int ftruncate(int fd, off_t length) {
    static auto real = reinterpret_cast<int (*)(int, off_t)>(dlsym(RTLD_NEXT, "ftruncate"));
    if (killAtFtruncate < 0) raise(SIGKILL);
    int r = real(fd, length);
    if (killAtFtruncate > 0) raise(SIGKILL);
    return r;
}

extern "C" int fsync(int fd) {
    static auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    ++fsyncCalls;
    if (killAtFsync) raise(SIGKILL);
    if (fsyncInterruptions > 0) {
        --fsyncInterruptions;
        errno = EINTR;
        return -1;
    }
    return real(fd);
}

namespace {

constexpr gid_t kGroup = 4242;  // a group of the test's own, for group members' saves

std::vector<std::string> namesIn(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct stat statOf(const std::string& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st;
}

std::string write(const std::string& path, const std::string& data, const HostWriteOptions& options = {}) {
    std::string why;
    return writeHostFileAtomically(path, data, &why, options) ? "written" : why;
}

class HostFile : public ::testing::Test {
protected:
    void SetUp() override {
        chmod(dir.path().c_str(), 0755);
        fsyncInterruptions = 0;
        fsyncCalls = 0;
        killAtFsync = false;
        killAtFtruncate = 0;
    }
    ScratchDir dir;
};

}  // namespace

TEST_F(HostFile, OutputsThatAreRefused) {
    const bool root = geteuid() == 0;
    dir.write("IN.SFX", "the input");
    HostFileId input;
    ASSERT_TRUE(hostFileIdOf(dir.file("IN.SFX"), &input));
    HostWriteOptions asOutput;
    asOutput.inputs = {input};
    dir.write("theirs", "another user's file");
    struct Case {
        const char* what;
        std::function<bool()> make;  // false: this case cannot be made here
        std::string path;            // in dir
        const char* reason;
    } cases[] = {
        {"the input itself", [] { return true; }, "IN.SFX", "it is the input file"},
        {"a hard link to the input", [&] { return link(dir.file("IN.SFX").c_str(), dir.file("hard").c_str()) == 0; },
         "hard", "it is the input file"},
        {"a read-only file (also for root)",
         [&] {
             dir.write("ro", "read-only");
             return chmod(dir.file("ro").c_str(), 0444) == 0;
         },
         "ro", "the file is read-only"},
        {"a FIFO", [&] { return mkfifo(dir.file("fifo").c_str(), 0666) == 0; }, "fifo", "not a plain file"},
        {"a directory", [&] { return mkdir(dir.file("sub").c_str(), 0755) == 0; }, "sub", "is a directory"},
        {"a directory named with a slash", [] { return true; }, "sub/", "is a directory"},
        {"a device node (as root)",
         [&] { return root && mknod(dir.file("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; }, "null",
         "not a plain file"},
        {"a link to a device", [&] { return symlink("/dev/null", dir.file("tonull").c_str()) == 0; }, "tonull",
         "not a plain file"},
        {"a link of another user (as root)",
         [&] {
             return symlink("IN.SFX", dir.file("planted").c_str()) == 0 &&
                    lchown(dir.file("planted").c_str(), kNobody, kNobody) == 0;
         },
         "planted", "the link belongs to another user"},
        {"a link to another user's file (as root)",
         [&] {
             return root && symlink("theirs", dir.file("totheirs").c_str()) == 0 &&
                    chown(dir.file("theirs").c_str(), kNobody, kNobody) == 0;
         },
         "totheirs", "the link leads to a file of another user"},
        {"a link to nothing", [&] { return symlink("nothing", dir.file("dangling").c_str()) == 0; }, "dangling",
         "the link leads nowhere"},
        {"a directory that is not there", [] { return true; }, "none/out", "no such directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.make()) {
            std::printf("[ SKIPPED  ] %s: cannot be made here\n", c.what);
            continue;
        }
        std::string path = dir.file(c.path);
        struct stat before = statOf(path);
        std::vector<std::string> names = namesIn(dir.path());
        EXPECT_EQ(write(path, "new", asOutput), c.reason);
        struct stat after = statOf(path);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(namesIn(dir.path()), names);  // nothing left behind
    }
    EXPECT_EQ(dir.read("IN.SFX"), "the input");
    EXPECT_EQ(dir.read("theirs"), "another user's file");
    EXPECT_EQ(dir.read("ro"), "read-only");
}

TEST_F(HostFile, WhatANewVersionKeeps) {
    const mode_t umaskBefore = umask(022);
    struct Case {
        const char* what;
        std::string name;
        std::function<void()> make;
        mode_t mode;
        bool sameInode;  // rewritten in place
    } cases[] = {
        {"a private file", "private", [&] { chmod(dir.file("private").c_str(), 0600); }, 0600, false},
        {"a group's file", "group", [&] { chmod(dir.file("group").c_str(), 0664); }, 0664, false},
        {"everybody's file", "all", [&] { chmod(dir.file("all").c_str(), 0666); }, 0666, false},
        {"a file of two names", "twice",
         [&] {
             chmod(dir.file("twice").c_str(), 0640);
             link(dir.file("twice").c_str(), dir.file("twice2").c_str());
         },
         0640, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write(c.name, "old contents, longer than the new");
        c.make();
        struct stat before = statOf(dir.file(c.name));
        EXPECT_EQ(write(dir.file(c.name), "new"), "written");
        struct stat after = statOf(dir.file(c.name));
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        EXPECT_EQ(after.st_ino == before.st_ino, c.sameInode);
        EXPECT_EQ(dir.read(c.name), "new");
    }
    EXPECT_EQ(dir.read("twice2"), "new");  // the other name sees the new contents
    // A new file gets what the umask leaves of 0666.
    EXPECT_EQ(write(dir.file("fresh"), "new"), "written");
    EXPECT_EQ(statOf(dir.file("fresh")).st_mode & 07777, 0644u);
    // Through the user's own link the file it leads to is written; the link
    // stays.
    symlink("private", dir.file("mine").c_str());
    EXPECT_EQ(write(dir.file("mine"), "through"), "written");
    EXPECT_TRUE(S_ISLNK(statOf(dir.file("mine")).st_mode));
    EXPECT_EQ(dir.read("private"), "through");
    EXPECT_EQ(statOf(dir.file("private")).st_mode & 07777, 0600u);
    umask(umaskBefore);
    EXPECT_EQ(namesIn(dir.path()),
              (std::vector<std::string>{"all", "fresh", "group", "mine", "private", "twice", "twice2"}));
}

TEST_F(HostFile, OwnerAndGroupAreKept) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to hand files to other users";
    // Root gives the new version the old owner and group.
    dir.write("theirs", "old");
    chown(dir.file("theirs").c_str(), kNobody, kGroup);
    chmod(dir.file("theirs").c_str(), 0640);
    EXPECT_EQ(write(dir.file("theirs"), "new"), "written");
    struct stat st = statOf(dir.file("theirs"));
    EXPECT_EQ(st.st_uid, kNobody);
    EXPECT_EQ(st.st_gid, kGroup);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // A member of the group saves a file of root's that the group may
    // write: the owner cannot be handed on, so the file is rewritten in
    // place once a complete copy is beside it; the owner keeps the file.
    const std::string shared = dir.file("shared");
    mkdir(shared.c_str(), 0775);
    chown(shared.c_str(), 0, kGroup);
    chmod(shared.c_str(), 0775);
    const std::string bank = shared + "/BANK.SFX";
    std::ofstream(bank) << "the owner's bank, longer than the new one";
    chown(bank.c_str(), 0, kGroup);
    chmod(bank.c_str(), 0664);
    // The member's own file with the group: a rename keeps both.
    const std::string own = shared + "/OWN.SFX";
    std::ofstream(own) << "old";
    chown(own.c_str(), kNobody, kGroup);
    chmod(own.c_str(), 0640);
    struct stat bankBefore = statOf(bank), ownBefore = statOf(own);
    ChildOutcome got = inChild(
        [&] {
            std::string answer = write(bank, "member's edit");
            return answer + "|" + write(own, "member's own");
        },
        ChildAs::user(kNobody, kNobody, {kGroup}));
    SKIP_IF_CHILD_COULD_NOT(got);
    EXPECT_EQ(got.text, "written|written");
    struct stat b = statOf(bank), o = statOf(own);
    EXPECT_EQ(b.st_uid, 0u);
    EXPECT_EQ(b.st_gid, kGroup);
    EXPECT_EQ(b.st_mode & 07777, 0664u);
    EXPECT_EQ(b.st_ino, bankBefore.st_ino);
    EXPECT_EQ(o.st_uid, kNobody);
    EXPECT_EQ(o.st_gid, kGroup);
    EXPECT_EQ(o.st_mode & 07777, 0640u);
    EXPECT_NE(o.st_ino, ownBefore.st_ino);
    std::ifstream in(bank);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "member's edit");
    EXPECT_EQ(namesIn(shared), (std::vector<std::string>{"BANK.SFX", "OWN.SFX"}));
}

TEST_F(HostFile, ADirectoryThatMayNotBeWritten) {
    dir.write("open", "anybody may write this file");
    chmod(dir.file("open").c_str(), 0666);
    chmod(dir.path().c_str(), 0555);
    struct stat before = statOf(dir.file("open"));
    ChildOutcome got = inChild(
        [&] {
            std::string answer = write(dir.file("open"), "rewritten in place");
            answer += "|" + write(dir.file("new"), "x");
            // Only a small file is rewritten without a copy beside it.
            answer += "|" + write(dir.file("open"), std::string(100000, 'x'));
            return answer;
        },
        ChildAs::nobody);
    chmod(dir.path().c_str(), 0755);
    SKIP_IF_CHILD_COULD_NOT(got);
    EXPECT_EQ(got.text, "written|the directory is not writable|the directory is not writable");
    EXPECT_EQ(dir.read("open"), "rewritten in place");
    EXPECT_EQ(statOf(dir.file("open")).st_ino, before.st_ino);
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"open"}));
}

TEST_F(HostFile, AnInterruptedFsyncIsTriedAgain) {
    // Once for the file, once for the directory.
    fsyncInterruptions = 2;
    EXPECT_EQ(write(dir.file("out"), "data"), "written");
    EXPECT_EQ(fsyncInterruptions, 0);
    EXPECT_EQ(fsyncCalls, 4);
    EXPECT_EQ(dir.read("out"), "data");
    // And in place (a file of two names): the copy, then the file itself.
    link(dir.file("out").c_str(), dir.file("out2").c_str());
    fsyncInterruptions = 2;
    EXPECT_EQ(write(dir.file("out"), "again"), "written");
    EXPECT_EQ(fsyncInterruptions, 0);
    EXPECT_EQ(dir.read("out2"), "again");
}

TEST_F(HostFile, LeftOversOfKilledSavesGoAtTheNextSaveOfTheSameFile) {
    HeadlessBackend machine;
    useBackend(&machine);
    useDriveAt(dir.path());
    initEffectTable();
    ASSERT_TRUE(saveBank("BOOM.SFX"));
    ASSERT_TRUE(saveBank("ZAP.SFX"));
    const std::string bank = dir.read("BOOM.SFX");
    auto temps = [&] {
        std::vector<std::string> t;
        for (const auto& n : namesIn(dir.path()))
            if (n.rfind(kHostTempPrefix, 0) == 0) t.push_back(n);
        return t;
    };
    // A save killed once its new version was complete: what it leaves.
    auto killedSave = [&](const char* name) {
        std::vector<std::string> before = temps();
        ChildOutcome got = inChild([&] {
            EffectTable[3].modAttack = 9;
            killAtFsync = true;
            saveBank(name);
            return std::string("not killed");
        });
        EXPECT_EQ(got.text, "");
        for (const auto& t : temps())
            if (std::find(before.begin(), before.end(), t) == before.end()) return t;
        return std::string("none");
    };
    auto age = [&](const std::string& name) {
        timespec hourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
        utimensat(AT_FDCWD, dir.file(name).c_str(), hourAgo, AT_SYMLINK_NOFOLLOW);
    };
    const std::string boom1 = killedSave("BOOM.SFX"), boom2 = killedSave("BOOM.SFX"), zap = killedSave("ZAP.SFX");
    // And one a moment ago, by a save that might still be running.
    const std::string young = killedSave("BOOM.SFX");
    ASSERT_EQ(temps().size(), 4u);
    for (const auto& t : {boom1, boom2, zap}) age(t);
    const std::string prefix = boom1.substr(0, boom1.size() - 6);
    EXPECT_EQ(boom2.substr(0, prefix.size()), prefix);
    EXPECT_NE(zap.substr(0, prefix.size()), prefix);
    // Of the naming, old, but not files of ours to take: a directory, a
    // file of another user, a name one character longer.
    mkdir(dir.file(prefix + "dirABC").c_str(), 0755);
    age(prefix + "dirABC");
    const bool root = geteuid() == 0;
    if (root) {
        dir.write(prefix + "nobody", "");
        chown(dir.file(prefix + "nobody").c_str(), kNobody, kNobody);
        age(prefix + "nobody");
    }
    dir.write(prefix + "longer7", "");
    age(prefix + "longer7");

    ASSERT_TRUE(saveBank("BOOM.SFX"));
    std::vector<std::string> left = temps();
    std::vector<std::string> expected = {zap, young, prefix + "dirABC", prefix + "longer7"};
    if (root) expected.push_back(prefix + "nobody");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    EXPECT_EQ(dir.read("BOOM.SFX"), bank);
}

namespace {
// What a test does while a save is held just before its new version takes
// the old one's place.
std::function<void()> whileHeld;
void runWhileHeld(const std::string&) {
    // Once: a save made while holding is not held itself.
    std::function<void()> f = std::move(whileHeld);
    whileHeld = nullptr;
    if (f) f();
}
}  // namespace

// A save held at the moment its new version would take the old one's
// place, while another save, a removal or a rename changes what the name
// stands for: the save writes nothing and says why, the file put there
// meanwhile is kept, one removed or renamed away does not come back, and no
// temporary file is left. With an atomic exchange of the names and in the
// way taken where a file system has none.
TEST_F(HostFile, ASaveHeldBeforeTheReplaceKeepsWhatChangedMeanwhile) {
    const std::string path = dir.file("BANK.SFX");
    struct Case {
        const char* what;
        std::function<void()> meanwhile;
        const char* outcome;
        const char* left;  // what BANK.SFX holds afterwards ("" when it is gone)
    } cases[] = {
        {"nothing", [] {}, "written", "new"},
        {"another save of the same file", [&] { EXPECT_EQ(write(path, "theirs"), "written"); },
         "another file has taken its name", "theirs"},
        {"another file moved there",
         [&] {
             dir.write("other", "moved");
             rename(dir.file("other").c_str(), path.c_str());
         },
         "another file has taken its name", "moved"},
        {"the file removed", [&] { unlink(path.c_str()); }, "the file is no longer there", ""},
        {"the file renamed away", [&] { rename(path.c_str(), dir.file("away").c_str()); },
         "the file is no longer there", ""},
    };
    for (bool withoutExchange : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (withoutExchange ? ", without an exchange" : ""));
            unlink(dir.file("away").c_str());
            dir.write("BANK.SFX", "old");
            hostSaveWithoutExchange = withoutExchange;
            whileHeld = c.meanwhile;
            hostSaveBeforeReplace = runWhileHeld;
            EXPECT_EQ(write(path, "new"), c.outcome);
            hostSaveBeforeReplace = nullptr;
            EXPECT_EQ(dir.read("BANK.SFX"), c.left);
            EXPECT_EQ(dir.exists("BANK.SFX"), *c.left != 0);
            if (dir.exists("away")) {
                EXPECT_EQ(dir.read("away"), "old");
            }
            std::vector<std::string> names = namesIn(dir.path());
            EXPECT_EQ(std::count_if(names.begin(), names.end(),
                                    [](const std::string& n) { return n.rfind(kHostTempPrefix, 0) == 0; }),
                      0);
        }
    }
}

// Two saves of one loaded bank (two editors, or two sfxtool commands on one
// bank), each held at the replace while the other completes, both ways
// round: the one held is refused, and the bank is the other's.
TEST_F(HostFile, OfTwoSavesOfOneBankTheOneHeldIsRefused) {
    HeadlessBackend machine;
    useBackend(&machine);
    useDriveAt(dir.path());
    for (int held = 0; held < 2; ++held) {
        SCOPED_TRACE("save " + std::to_string(held) + " held");
        initEffectTable();
        ASSERT_TRUE(saveBank("BOOM.SFX"));
        BankLoad loaded;
        ASSERT_TRUE(loadBank("BOOM.SFX", nullptr, &loaded));
        DosFileIdentity file[2] = {loaded.file, loaded.file};
        std::string name[2] = {"BOOM.SFX", "BOOM.SFX"}, reason[2];
        bool saved[2] = {};
        const int other = 1 - held;
        whileHeld = [&] {
            EffectTable[5].modAttack = static_cast<int16_t>(10 + other);
            saved[other] = saveBankInto(&file[other], &name[other], &reason[other]);
        };
        hostSaveBeforeReplace = runWhileHeld;
        EffectTable[5].modAttack = static_cast<int16_t>(10 + held);
        saved[held] = saveBankInto(&file[held], &name[held], &reason[held]);
        hostSaveBeforeReplace = nullptr;
        EXPECT_TRUE(saved[other]) << reason[other];
        EXPECT_FALSE(saved[held]);
        EXPECT_EQ(reason[held], "another file has taken its name");
        ASSERT_TRUE(loadBank("BOOM.SFX"));
        EXPECT_EQ(EffectTable[5].modAttack, 10 + other);
    }
    useBackend(nullptr);
}

// A save of a file of two names is a rewrite in place. Killed while it cuts
// a longer old bank to the new one's length (just before the cut, or just
// after), it leaves the old bank or the new one, and never the new bank
// followed by lines of the old. (Before, the cut came after the writes: the
// new 26 lines, then the old file's last 15.)
TEST_F(HostFile, AKilledRewriteInPlaceNeverLeavesOldLinesAfterTheNew) {
    HeadlessBackend machine;
    useBackend(&machine);
    useDriveAt(dir.path());
    std::vector<std::string> oldLines(41, kDefaultLine0);
    const std::string oldBank = bankText(oldLines);
    std::vector<std::string> newLines(26, kZeroLine);
    const std::string newBank = bankText(newLines);
    for (int when : {-1, 1}) {
        SCOPED_TRACE(when < 0 ? "killed before the cut" : "killed after the cut");
        dir.write("BANK.SFX", oldBank);
        unlink(dir.file("OTHER.SFX").c_str());
        ASSERT_EQ(link(dir.file("BANK.SFX").c_str(), dir.file("OTHER.SFX").c_str()), 0);
        ChildOutcome got = inChild([&] {
            for (EffectRecord& r : EffectTable) decodeBankLine(kZeroLine, &r);
            killAtFtruncate = when;
            saveBank("BANK.SFX");
            return std::string("not killed");
        });
        EXPECT_EQ(got.text, "");
        const std::string left = dir.read("BANK.SFX");
        EXPECT_TRUE(left == newBank || left == bankText(std::vector<std::string>(26, kDefaultLine0)) || left == oldBank)
            << left.size() << " bytes: " << left.substr(newBank.size() > left.size() ? 0 : newBank.size(), 80);
        EXPECT_EQ(dir.read("OTHER.SFX"), left) << "one file of two names";
    }
    useBackend(nullptr);
}

TEST_F(HostFile, ReadersRefuseWhatIsNotAPlainFileWithoutWaiting) {
    mkfifo(dir.file("fifo").c_str(), 0666);
    mkdir(dir.file("sub").c_str(), 0755);
    dir.write("plain", "0123456789");
    struct Case {
        std::string path;
        size_t most;
        const char* outcome;
    } cases[] = {
        {dir.file("fifo"), 100, "not a plain file"},
        {dir.file("sub"), 100, "is a directory"},
        {"/dev/zero", 100, "not a plain file"},
        {dir.file("none"), 100, "no such file"},
        {dir.file("plain/x"), 100, "not a directory"},
        {dir.file("plain"), 100, "0123456789"},
        {dir.file("plain"), 4, "0123"},
    };
    for (const auto& c : cases) {
        ChildOutcome got = inChild(
            [&] {
                std::string data, why;
                return readHostFile(c.path, c.most, &data, &why) ? data : why;
            },
            ChildAs::root, false, 10);
        EXPECT_FALSE(got.timedOut) << c.path;
        EXPECT_EQ(got.text, c.outcome) << c.path;
    }
}
