// Banks and directories that fight back: a directory, a FIFO, link loops, a
// file nobody may read, a sparse file of gigabytes without a line end, a
// million lines, long names and names with bytes above 127; saves into a
// read-only directory or file system, onto a full disk and under names the
// file system refuses. Each fails with a reason, through the file layer, in
// sfxtool (one line on stderr, status 1) and at the editor's start-up, and
// nothing on the disk or in memory is lost.
//
// The tests run as root in CI, and root reads and writes through every
// permission: the cases that need a plain user run in a child process that
// has become the user nobody (or another user). Mounts (a read-only bind, a
// full tmpfs) are made in a child's own mount namespace; where that is not
// allowed the case is skipped with a note.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <map>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/startup.h"
#include "files/bank_file.h"
#include "dos/dos_drive.h"
#include "dos/dos_names.h"
#include "hosts/headless/headless.h"
#include "sound/register_string.h"
#include "screen_probe.h"
#include "support/editor_scripts.h"
#include "support/test_support.h"

namespace {

std::string q(const std::string& s) { return "'" + s + "'"; }

std::string validBank() {
    std::vector<std::string> lines(26, kZeroLine);
    lines[0] = kDefaultLine0;
    lines[5] = "&H00&H21&H22&H3F&H10&HF5&H7A&H12&H34&H99&HC0&H0D&H03&H01&H2E&H4";
    return bankText(lines);
}

// A file of 4 GiB that takes no room: the head, then zero bytes.
bool writeSparse(const std::string& path, const std::string& head) {
    int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    if (fd < 0) return false;
    bool ok = write(fd, head.data(), head.size()) == static_cast<ssize_t>(head.size()) && ftruncate(fd, 4LL << 30) == 0;
    return close(fd) == 0 && ok;
}

// The bank in memory as a save writes it.
std::string tableText() {
    std::string text;
    for (int n = 0; n < kEffectCount; ++n) text += encodeEffect(static_cast<int16_t>(n)) + "\r\n";
    return text;
}

std::string loadReason(const std::string& name) {
    std::string why;
    return loadBank(name, &why) ? "loaded" : why;
}

class Hostile : public ::testing::Test {
protected:
    void SetUp() override {
        useBackend(&machine);
        useDriveAt(dir.path());
        chmod(dir.path().c_str(), 0755);  // a child that is nobody must get in
        initEffectTable();
        EffectTable[9].modAttack = 3;  // a table unlike any file's
        std::copy(std::begin(EffectTable), std::end(EffectTable), before);
    }
    bool tableUnchanged() const { return std::equal(std::begin(EffectTable), std::end(EffectTable), before); }
    // Every name in the directory, hidden ones included: a failed save leaves
    // no temporary file behind.
    std::vector<std::string> allNames() const {
        std::vector<std::string> names;
        if (DIR* d = opendir(dir.path().c_str())) {
            while (dirent* e = readdir(d))
                if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
            closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // sfxtool show and regs both fail on the file with exactly one line.
    void expectSfxtoolRefuses(const std::string& name, const std::string& reason) {
        for (const char* command : {"show", "regs"}) {
            std::string out, err;
            EXPECT_EQ(runSfxtool(std::string(command) + " " + q(dir.file(name)), &out, &err), 1)
                << command << " " << name;
            EXPECT_EQ(out, "") << command << " " << name;
            EXPECT_EQ(err, "sfxtool: cannot read " + dir.file(name) + ": " + reason + "\n") << command;
        }
    }
    HeadlessBackend machine;
    ScratchDir dir;
    EffectRecord before[kEffectCount];
};

}  // namespace

// ------------------------------------------------------------------ reading

TEST_F(Hostile, FilesThatAreNoBanks) {
    mkdir(dir.file("DIR.SFX").c_str(), 0755);
    ASSERT_EQ(mkfifo(dir.file("PIPE.SFX").c_str(), 0644), 0);
    symlink("LOOP.SFX", dir.file("LOOP.SFX").c_str());
    symlink("LOOPB.SFX", dir.file("LOOPA.SFX").c_str());
    symlink("LOOPA.SFX", dir.file("LOOPB.SFX").c_str());
    symlink("NOWHERE.SFX", dir.file("GONE.SFX").c_str());
    symlink("PIPE.SFX", dir.file("TOPIPE.SFX").c_str());
    dir.write("EMPTY.SFX", "");
    dir.write("SHORT.SFX", bankText(std::vector<std::string>(25, kDefaultLine0)));
    // Four gigabytes without a line end; the reader gives up after 64 KiB.
    ASSERT_TRUE(writeSparse(dir.file("SPARSE.SFX"), ""));
    struct Case {
        const char* name;
        const char* reason;
    } cases[] = {
        {"DIR.SFX", "is a directory"},
        {"PIPE.SFX", "not a plain file"},
        {"TOPIPE.SFX", "not a plain file"},
        {"LOOP.SFX", "too many levels of symbolic links"},
        {"LOOPA.SFX", "too many levels of symbolic links"},
        {"GONE.SFX", "no such file"},
        {"EMPTY.SFX", "it has 0 of the 26 lines of a bank"},
        {"SHORT.SFX", "it has 25 of the 26 lines of a bank"},
        {"SPARSE.SFX", "a line is far too long for a bank file"},
    };
    for (const auto& c : cases) {
        // In a child, so that a reader stuck on the FIFO or the gigabytes
        // shows as a failure instead of a test that never ends.
        ChildOutcome got = inChild([&] { return loadReason(c.name) + (tableUnchanged() ? "" : " (table changed)"); },
                                   ChildAs::root, false, 30);
        EXPECT_FALSE(got.timedOut) << c.name;
        EXPECT_EQ(got.text, c.reason) << c.name;
        expectSfxtoolRefuses(c.name, c.reason);
    }
    EXPECT_EQ(loadReason("LOOP.SFX"), "too many levels of symbolic links");
    EXPECT_TRUE(tableUnchanged());
    // None of them is lost or changed by the attempts.
    struct stat st;
    EXPECT_EQ(stat(dir.file("SPARSE.SFX").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 4LL << 30);
    EXPECT_EQ(lstat(dir.file("PIPE.SFX").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(dir.read("SHORT.SFX"), bankText(std::vector<std::string>(25, kDefaultLine0)));
}

TEST_F(Hostile, AFileNobodyMayRead) {
    dir.write("SECRET.SFX", validBank());
    // What the load and sfxtool show say of SECRET.SFX to the user nobody.
    auto reasons = [&] {
        ChildOutcome load = inChild([&] { return loadReason("SECRET.SFX"); }, ChildAs::nobody);
        ChildOutcome tool = inChild(
            [&] {
                std::string out, err;
                int status = runSfxtool("show " + q(dir.file("SECRET.SFX")), &out, &err);
                return std::to_string(status) + "|" + out + "|" + err;
            },
            ChildAs::nobody);
        return load.text + "\n" + tool.text;
    };
    const std::string denied =
        "permission denied\n1||sfxtool: cannot read " + dir.file("SECRET.SFX") + ": permission denied\n";
    chmod(dir.file("SECRET.SFX").c_str(), 0);
    ChildOutcome got = inChild([&] { return loadReason("SECRET.SFX"); }, ChildAs::nobody);
    SKIP_IF_CHILD_COULD_NOT(got);
    EXPECT_EQ(reasons(), denied);
    // A directory that may not be listed hides its files.
    chmod(dir.path().c_str(), 0311);
    chmod(dir.file("SECRET.SFX").c_str(), 0644);
    got = inChild([&] { return loadReason("SECRET.SFX") + "|" + std::to_string(fileExists("SECRET.SFX")); },
                  ChildAs::nobody);
    EXPECT_EQ(got.text, "permission denied|0");
    // Nor does one that may not be entered say that the file is not there.
    chmod(dir.path().c_str(), 0);
    EXPECT_EQ(reasons(), denied);
    chmod(dir.path().c_str(), 0755);
}

TEST_F(Hostile, BanksWithMoreThanTheyNeedLoadTheirFirst26Lines) {
    std::string bank = validBank();
    ASSERT_TRUE(writeSparse(dir.file("TAIL.SFX"), bank));  // 26 good lines, then gigabytes of nothing
    std::string million = bank;
    million.reserve(bank.size() + 3000000);
    for (int i = 0; i < 1000000; ++i) million += "x\r\n";
    dir.write("MILLION.SFX", million);
    for (const char* name : {"TAIL.SFX", "MILLION.SFX"}) {
        initEffectTable();
        ChildOutcome got = inChild([&] { return loadReason(name); }, ChildAs::root, false, 30);
        EXPECT_FALSE(got.timedOut) << name;
        EXPECT_EQ(got.text, "loaded") << name;
        ASSERT_TRUE(loadBank(name)) << name;
        EXPECT_EQ(EffectTable[5].carAttack, 7) << name;
        std::string out;
        EXPECT_EQ(runSfxtool("regs " + q(dir.file(name)) + " 5", &out, nullptr), 0) << name;
        EXPECT_NE(out.find("6C 7A"), std::string::npos) << out;  // channel 4
    }
}

TEST_F(Hostile, LongNamesAndNamesWithBytesAbove127) {
    const std::string longName = std::string(251, 'b') + ".sfx";  // 255 bytes, the most a name may have
    const std::string accented = "caf\xc3\xa9 \xe9t\xe9.sfx";     // UTF-8 and Latin-1 bytes
    dir.write(longName, validBank());
    dir.write(accented, validBank());
    std::vector<DosDirectoryEntry> list = driveInUse().list();
    ASSERT_EQ(list.size(), 2u);
    for (const auto& e : list) {
        SCOPED_TRACE(e.dosName);
        EXPECT_TRUE(dosIsShortName(e.dosName));
        initEffectTable();
        EXPECT_EQ(loadReason(e.dosName), "loaded");  // by its DOS alias
        EXPECT_EQ(EffectTable[5].carAttack, 7);
        initEffectTable();
        EXPECT_EQ(loadReason(e.hostName), "loaded");  // and by its own name
        // Saving under the alias replaces that file and adds none.
        EffectTable[0].modAttack = 1;
        ASSERT_TRUE(saveBank(e.dosName));
        EXPECT_EQ(driveInUse().list().size(), 2u);
        EXPECT_EQ(dir.read(e.hostName).substr(20, 4), "&H17");
    }
    std::string out;
    EXPECT_EQ(runSfxtool("show " + q(dir.file(longName)), &out, nullptr), 0);
    EXPECT_EQ(runSfxtool("show " + q(dir.file(accented)), &out, nullptr), 0);
    // One byte more is a name no file can have.
    std::string why;
    EXPECT_EQ(loadReason(std::string(252, 'b') + ".sfx"), "no such file");
    EXPECT_FALSE(saveBank(std::string(252, 'b') + ".sfx", &why));
    EXPECT_EQ(why, "the name is too long");
    EXPECT_EQ(allNames().size(), 2u);
}

TEST_F(Hostile, NamesCutTo83AndNamesHoldingNul) {
    // DOS cuts a name to 8.3 before it looks for it; the reader does the
    // same as find-first, so a command tail of a long name loads the file
    // fileExists found.
    dir.write("BOOMBOXX.SFX", validBank());
    EXPECT_EQ(fileExists("BOOMBOXXYZ.SFX"), 1);
    EXPECT_EQ(loadReason("BOOMBOXXYZ.SFX"), "loaded");
    EXPECT_EQ(loadReason("BOOMBOXX.SFXY"), "loaded");
    const std::string withNul("BOOMBOXX\0.SFX", 13);
    EXPECT_EQ(fileExists(withNul), 0);
    EXPECT_EQ(loadReason(withNul), "the name is not allowed");
}

// ------------------------------------------------------------------ writing

TEST_F(Hostile, NamesTheFileSystemRefuses) {
    dir.write("KEEP.SFX", validBank());
    mkdir(dir.file("DIR.SFX").c_str(), 0755);
    ASSERT_EQ(mkfifo(dir.file("PIPE.SFX").c_str(), 0644), 0);
    struct Case {
        std::string name;
        const char* reason;
    } cases[] = {
        {"BAD\"NAME.SFX", "the name is not allowed"},
        {"A*.SFX", "the name is not allowed"},
        {"A?.SFX", "the name is not allowed"},
        {"A<B.SFX", "the name is not allowed"},
        {"A|B.SFX", "the name is not allowed"},
        {"TAB\t.SFX", "the name is not allowed"},
        {"", "the name is not allowed"},
        {"C:", "the name is not allowed"},
        {"SUB/X.SFX", "the name is not allowed"},
        {"..\\X.SFX", "the name is not allowed"},
        {std::string("NUL\0.SFX", 8), "the name is not allowed"},
        // Would be a hidden file that no listing and no Open shows again.
        {".SFX", "the name is not allowed"},
        {std::string(300, 'N') + ".SFX", "the name is too long"},
        {"DIR.SFX", "is a directory"},
        {"PIPE.SFX", "not a plain file"},
    };
    const std::vector<std::string> names = allNames();
    for (const auto& c : cases) {
        std::string why;
        EXPECT_FALSE(saveBank(c.name, &why)) << c.name;
        EXPECT_EQ(why, c.reason) << c.name;
        EXPECT_EQ(allNames(), names) << c.name;  // nothing added, nothing replaced
    }
    struct stat st;
    EXPECT_EQ(lstat(dir.file("PIPE.SFX").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(dir.read("KEEP.SFX"), validBank());
}

TEST_F(Hostile, SavesThatThePermissionsForbid) {
    dir.write("OLD.SFX", validBank());
    dir.write("LOCKED.SFX", validBank());
    chmod(dir.file("LOCKED.SFX").c_str(), 0444);
    // A read-only file in a writable directory.
    ChildOutcome got = inChild(
        [&] {
            std::string why;
            return saveBank("LOCKED.SFX", &why) ? std::string("saved") : why;
        },
        ChildAs::nobody);
    SKIP_IF_CHILD_COULD_NOT(got);
    EXPECT_EQ(got.text, "the file is read-only");
    // A directory nobody may write to, with a file anybody may write: the
    // file is rewritten in place (it keeps its inode), a new one cannot be
    // made.
    chmod(dir.file("OLD.SFX").c_str(), 0666);
    chmod(dir.path().c_str(), 0555);
    struct stat old;
    ASSERT_EQ(stat(dir.file("OLD.SFX").c_str(), &old), 0);
    got = inChild(
        [&] {
            std::string why, answer;
            answer += saveBank("OLD.SFX", &why) ? "saved" : why;
            answer += "|";
            answer += saveBank("NEW.SFX", &why) ? "saved" : why;
            return answer;
        },
        ChildAs::nobody);
    chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(got.text, "saved|the directory is not writable");
    EXPECT_EQ(dir.read("OLD.SFX"), tableText());
    struct stat now;
    ASSERT_EQ(stat(dir.file("OLD.SFX").c_str(), &now), 0);
    EXPECT_EQ(now.st_ino, old.st_ino);
    EXPECT_EQ(now.st_mode & 07777, 0666u);
    EXPECT_EQ(dir.read("LOCKED.SFX"), validBank());
    EXPECT_EQ(allNames(), (std::vector<std::string>{"LOCKED.SFX", "OLD.SFX"}));
}

TEST_F(Hostile, ASaveOnAReadOnlyFileSystem) {
    dir.write("OLD.SFX", validBank());
    ChildOutcome got = inChild(
        [&] {
            if (mount(dir.path().c_str(), dir.path().c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                mount(nullptr, dir.path().c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
                return std::string("skip: no read-only bind mount: ") + std::strerror(errno);
            std::string why, answer;
            answer += saveBank("OLD.SFX", &why) ? "saved" : why;
            answer += "|";
            answer += saveBank("NEW.SFX", &why) ? "saved" : why;
            answer += "|" + loadReason("OLD.SFX");
            return answer;
        },
        ChildAs::root, true);
    SKIP_IF_CHILD_COULD_NOT(got);
    EXPECT_EQ(got.text, "the disk is read-only|the disk is read-only|loaded");
    EXPECT_EQ(dir.read("OLD.SFX"), validBank());
    EXPECT_EQ(allNames(), (std::vector<std::string>{"OLD.SFX"}));
}

TEST_F(Hostile, ASaveThatRunsOutOfSpace) {
    dir.write("OLD.SFX", validBank());
    // A file size limit: the kernel would end the program at the write past
    // it (SIGXFSZ, with the bank unsaved); the save must fail with EFBIG.
    ChildOutcome got = inChild([&] {
        signal(SIGXFSZ, SIG_DFL);
        rlimit limit{1000, 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
        EffectTable[0].modAttack = 1;
        std::string why;
        return saveBank("OLD.SFX", &why) ? std::string("saved") : why;
    });
    EXPECT_EQ(got.text, "the file is too large");
    EXPECT_EQ(dir.read("OLD.SFX"), validBank());
    EXPECT_EQ(allNames(), (std::vector<std::string>{"OLD.SFX"}));

    // A full disk: a tmpfs of two pages, one held by the old bank and one by
    // a file that fills the rest.
    const std::string small = dir.file("small");
    mkdir(small.c_str(), 0755);
    got = inChild(
        [&] {
            if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=8k") != 0)
                return std::string("skip: no tmpfs mount: ") + std::strerror(errno);
            useDriveAt(small);
            std::string bank = validBank(), why;
            FILE* f = std::fopen((small + "/OLD.SFX").c_str(), "wb");
            std::fwrite(bank.data(), 1, bank.size(), f);
            std::fclose(f);
            int fd = open((small + "/FILL").c_str(), O_CREAT | O_WRONLY, 0644);
            char page[4096] = {};
            while (write(fd, page, sizeof page) > 0) {}
            close(fd);
            EffectTable[0].modAttack = 1;
            std::string answer = saveBank("OLD.SFX", &why) ? "saved" : why;
            answer += "|" + loadReason("OLD.SFX");
            answer += EffectTable[0].modAttack == 11 ? "|old bank" : "|changed";
            int names = 0;
            if (DIR* d = opendir(small.c_str())) {
                while (dirent* e = readdir(d)) names += std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..");
                closedir(d);
            }
            return answer + "|" + std::to_string(names) + " names";
        },
        ChildAs::root, true);
    SKIP_IF_CHILD_COULD_NOT(got);
    EXPECT_EQ(got.text, "the disk is full|loaded|old bank|2 names");
}

// ---------------------------------------------------------- the editor's way

TEST_F(Hostile, StartUpWithABankThatCannotBeRead) {
    symlink("LOOP.SFX", dir.file("LOOP.SFX").c_str());
    dir.write("SHORT.SFX", bankText(std::vector<std::string>(25, kDefaultLine0)));
    ASSERT_TRUE(writeSparse(dir.file("SPARSE.SFX"), ""));
    mkdir(dir.file("DIR.SFX").c_str(), 0755);
    ASSERT_EQ(mkfifo(dir.file("PIPE.SFX").c_str(), 0644), 0);
    struct Case {
        const char* tail;
        const char* console;  // empty: the name is not found and nothing is said
    } cases[] = {
        {"loop", "sfxed: cannot load LOOP.SFX: too many levels of symbolic links"},
        {"short", "sfxed: cannot load SHORT.SFX: it has 25 of the 26 lines of a bank"},
        {"sparse", "sfxed: cannot load SPARSE.SFX: a line is far too long for a bank file"},
        {"dir", ""},
        {"pipe", ""},
    };
    initEffectTable();
    const EffectRecord start = EffectTable[0];
    for (const auto& c : cases) {
        ChildOutcome got = inChild(
            [&] {
                EditorRun run = runEditorScript(dir.path(), c.tail, "");
                std::string said = run.console.empty() ? "" : run.console[0];
                return said + "|" + currentFileName + "|" + (EffectTable[0] == start ? "start values" : "changed");
            },
            ChildAs::root, false, 30);
        EXPECT_FALSE(got.timedOut) << c.tail;
        EXPECT_EQ(got.text, std::string(c.console) + "||start values") << c.tail;
    }
    EXPECT_EQ(dir.read("SHORT.SFX"), bankText(std::vector<std::string>(25, kDefaultLine0)));
}

namespace {

// The two text rows of the editor's message box at (x, 20) as the shot
// shows them: "" when both are there in the box's text colour, else what
// is missing.
std::string messageShown(const std::vector<uint8_t>& shot, int x, const std::string& first, const std::string& second) {
    std::string missing;
    const std::string rows[2] = {" " + first + " ", " " + second + " "};
    for (int i = 0; i < 2; ++i)
        for (const Pixel& p : glyphPixels(x + 5, 25 + 10 * i, rows[i]))
            if (pixelOf(shot, p.first, p.second) != 1) {
                missing += "[" + rows[i] + "]";
                break;
            }
    return missing;
}

}  // namespace

TEST_F(Hostile, OpenOfABankThatCannotBeReadSaysWhyAndKeepsTheBank) {
    dir.write("GOOD.SFX", validBank());
    symlink("LOOP.SFX", dir.file("LOOP.SFX").c_str());
    dir.write("SHORT.SFX", bankText(std::vector<std::string>(25, kDefaultLine0)));
    ASSERT_TRUE(writeSparse(dir.file("SPARSE.SFX"), ""));
    struct Case {
        int row;  // in the chooser, sorted by name
        const char* name;
        const char* reason;
    } cases[] = {{2, "LOOP.SFX", "too many levels of symbolic links"},
                 {3, "SHORT.SFX", "it has 25 of the 26 lines of a bank"},
                 {4, "SPARSE.SFX", "a line is far too long for a bank file"}};
    for (const auto& c : cases) {
        std::string script = std::string("shot before\n") + kOpen;
        for (int i = 1; i < c.row; ++i) script += "key Down\n";
        script += "key Enter\nshot message\nkey Enter\nshot after\n";
        EditorRun r = runEditorScript(dir.path(), "good", script);
        ASSERT_EQ(r.shots.size(), 3u) << c.name;
        EXPECT_EQ(messageShown(r.shots[1], 8, std::string("Cannot load ") + c.name, c.reason), "") << c.name;
        EXPECT_TRUE(r.shots[0] == r.shots[2]) << c.name << ": the screen is not as before";
        EXPECT_EQ(currentFileName, "GOOD.SFX") << c.name;
        EXPECT_EQ(EffectTable[5].carAttack, 7) << c.name;
    }
}

TEST_F(Hostile, SaveAndSaveAsThatFailSayWhyAndLoseNothing) {
    dir.write("OLD.SFX", validBank());
    mkdir(dir.file("DIR.SFX").c_str(), 0755);
    ASSERT_EQ(mkfifo(dir.file("PIPE.SFX").c_str(), 0644), 0);
    struct Case {
        const char* what;
        std::string script;  // after start-up with OLD.SFX; "shot message" while the box shows
        int x;
        std::string first, second;
        enum { plain, fileSizeLimit, readOnlyMount } how;
    } cases[] = {
        {"Save As a name with a double quote",
         std::string(kSaveAs) + "key Backspace Backspace Backspace\ntype A\"B\nkey Enter\n", 102, "A\"B.SFX",
         "That name is not allowed", Case::plain},
        {"Save As the name of a directory",
         std::string(kSaveAs) + "key Backspace Backspace Backspace\ntype DIR\nkey Enter\n", 102, "Cannot save DIR.SFX",
         "is a directory", Case::plain},
        {"Save As the name of a FIFO",
         std::string(kSaveAs) + "key Backspace Backspace Backspace\ntype PIPE\nkey Enter\n", 102,
         "Cannot save PIPE.SFX", "not a plain file", Case::plain},
        {"Save onto a full disk", kSave, 55, "Cannot save OLD.SFX", "the file is too large", Case::fileSizeLimit},
        {"Save on a read-only disk", kSave, 55, "Cannot save OLD.SFX", "the disk is read-only", Case::readOnlyMount},
    };
    for (const auto& c : cases) {
        // Each in a child: the limits and mounts go with it.
        ChildOutcome got = inChild(
            [&] {
                if (c.how == Case::fileSizeLimit) {
                    signal(SIGXFSZ, SIG_DFL);
                    rlimit limit{1000, 1000};
                    setrlimit(RLIMIT_FSIZE, &limit);
                }
                if (c.how == Case::readOnlyMount &&
                    (mount(dir.path().c_str(), dir.path().c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                     mount(nullptr, dir.path().c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0))
                    return std::string("skip: no read-only bind mount: ") + std::strerror(errno);
                EditorRun r = runEditorScript(dir.path(), "old",
                                              "shot before\n" + c.script + "shot message\nkey Enter\nshot after\n");
                if (r.shots.size() != 3) return std::string("the script did not run to its end");
                std::string answer = messageShown(r.shots[1], c.x, c.first, c.second);
                if (!(r.shots[0] == r.shots[2])) answer += " the screen is not as before";
                if (currentFileName != "OLD.SFX") answer += " the file name became " + currentFileName;
                return answer.empty() ? std::string("ok") : answer;
            },
            ChildAs::root, c.how == Case::readOnlyMount);
        if (got.text.rfind("skip:", 0) == 0) {
            std::printf("[ SKIPPED  ] %s: %s\n", c.what, got.text.c_str());
            continue;
        }
        EXPECT_EQ(got.text, "ok") << c.what;
        EXPECT_EQ(dir.read("OLD.SFX"), validBank()) << c.what;
        EXPECT_EQ(allNames(), (std::vector<std::string>{"DIR.SFX", "OLD.SFX", "PIPE.SFX"})) << c.what;
    }
}

// ------------------------------------------------ what Save writes into

namespace {

const char* kEdit = "click 420 270\n";  // Modulator Attack of effect 0 one up

// Another bank, to tell the files apart.
std::string otherBank() {
    std::vector<std::string> lines(26, kZeroLine);
    lines[0] = "&H00&H01&H80&H12&H21&H20&HC6&HFE&H25&H05&HC0&H09&H00&H02&H3A&H0";
    return bankText(lines);
}

struct stat lstatOf(const std::string& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st;
}

}  // namespace

TEST_F(Hostile, SaveWritesTheFileThatWasOpenedOrSaysWhyNot) {
    const mode_t umaskBefore = umask(022);
    const bool root = geteuid() == 0;
    // Each case starts the editor on boom.sfx (the tail "boom"), or opens the
    // second of two long names, edits effect 0, changes the directory and
    // saves. "edited" stands for the bank as edited.
    struct Case {
        const char* what;
        std::function<bool()> setUp;               // false: cannot be made here
        std::function<void()> change;              // between the edit and the Save
        std::string reason;                        // of the box; empty: no box, the save is made
        std::vector<std::string> names;            // the directory afterwards, nothing more
        std::map<std::string, std::string> files;  // and what these hold
        std::string shown;                         // the File box after the Save
        mode_t mode = 0;                           // of boom.sfx afterwards, when not 0
    } cases[] = {
        {"a new long name takes the alias of the opened one",
         [&] {
             dir.write("sound effects 1.sfx", otherBank());
             dir.write("sound effects 2.sfx", validBank());
             return unlink(dir.file("boom.sfx").c_str()) == 0;
         },
         [&] { dir.write("sound effects 0.sfx", otherBank()); },
         "",
         {"sound effects 0.sfx", "sound effects 1.sfx", "sound effects 2.sfx"},
         {{"sound effects 0.sfx", otherBank()},
          {"sound effects 1.sfx", otherBank()},
          {"sound effects 2.sfx", "edited"}},
         "SOUNDE~3.SFX"},
        {"a case-only twin appears",
         [] { return true; },
         [&] { dir.write("Boom.sfx", otherBank()); },
         "",
         {"Boom.sfx", "boom.sfx"},
         {{"Boom.sfx", otherBank()}, {"boom.sfx", "edited"}},
         "BOOM~1.SFX"},
        {"the opened file is deleted",
         [] { return true; },
         [&] { unlink(dir.file("boom.sfx").c_str()); },
         "the file is no longer there",
         {},
         {},
         "BOOM.SFX"},
        {"the opened file is renamed",
         [] { return true; },
         [&] { rename(dir.file("boom.sfx").c_str(), dir.file("other.sfx").c_str()); },
         "the file is no longer there",
         {"other.sfx"},
         {{"other.sfx", validBank()}},
         "BOOM.SFX"},
        {"a directory takes its place",
         [] { return true; },
         [&] {
             unlink(dir.file("boom.sfx").c_str());
             mkdir(dir.file("boom.sfx").c_str(), 0755);
         },
         "is a directory",
         {"boom.sfx"},
         {},
         "BOOM.SFX"},
        {"a FIFO takes its place",
         [] { return true; },
         [&] {
             unlink(dir.file("boom.sfx").c_str());
             mkfifo(dir.file("boom.sfx").c_str(), 0644);
         },
         "not a plain file",
         {"boom.sfx"},
         {},
         "BOOM.SFX"},
        {"another program saves another bank over it",
         [] { return true; },
         [&] {
             dir.write("new.tmp", otherBank());
             rename(dir.file("new.tmp").c_str(), dir.file("boom.sfx").c_str());
         },
         "another file has taken its name",
         {"boom.sfx"},
         {{"boom.sfx", otherBank()}},
         "BOOM.SFX"},
        // Often with the same inode: told apart by the time it was made,
        // where the file system keeps that.
        {"it is removed and another file made under its name",
         [&] {
             HostFileId id;
             return hostFileIdOf(dir.file("boom.sfx"), &id) && id.birthNs != 0;
         },
         [&] {
             unlink(dir.file("boom.sfx").c_str());
             dir.write("boom.sfx", otherBank());
         },
         "another file has taken its name",
         {"boom.sfx"},
         {{"boom.sfx", otherBank()}},
         "BOOM.SFX"},
        {"a bank of mode 0664 under umask 022",
         [&] { return chmod(dir.file("boom.sfx").c_str(), 0664) == 0; },
         [] {},
         "",
         {"boom.sfx"},
         {{"boom.sfx", "edited"}},
         "BOOM.SFX",
         0664},
        {"a read-only bank (also as root)",
         [&] { return chmod(dir.file("boom.sfx").c_str(), 0444) == 0; },
         [] {},
         "the file is read-only",
         {"boom.sfx"},
         {{"boom.sfx", validBank()}},
         "BOOM.SFX",
         0444},
        {"the bank is the user's link to the user's file",
         [&] {
             unlink(dir.file("boom.sfx").c_str());
             dir.write("target.bank", validBank());
             return symlink("target.bank", dir.file("boom.sfx").c_str()) == 0;
         },
         [] {},
         "",
         {"boom.sfx", "target.bank"},
         {{"target.bank", "edited"}},
         "BOOM.SFX"},
        {"the bank is a link someone else planted (as root)",
         [&] {
             unlink(dir.file("boom.sfx").c_str());
             dir.write("target.bank", validBank());
             return root && symlink("target.bank", dir.file("boom.sfx").c_str()) == 0 &&
                    lchown(dir.file("boom.sfx").c_str(), kNobody, kNobody) == 0;
         },
         [] {},
         "the link belongs to another user",
         {"boom.sfx", "target.bank"},
         {{"target.bank", validBank()}},
         "BOOM.SFX"},
        {"the bank is a link to another user's file (as root)",
         [&] {
             unlink(dir.file("boom.sfx").c_str());
             dir.write("target.bank", validBank());
             return root && symlink("target.bank", dir.file("boom.sfx").c_str()) == 0 &&
                    chown(dir.file("target.bank").c_str(), kNobody, kNobody) == 0;
         },
         [] {},
         "the link leads to a file of another user",
         {"boom.sfx", "target.bank"},
         {{"target.bank", validBank()}},
         "BOOM.SFX"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& n : allNames()) {
            chmod(dir.file(n).c_str(), 0755);
            if (unlink(dir.file(n).c_str()) != 0) rmdir(dir.file(n).c_str());
        }
        dir.write("boom.sfx", validBank());
        if (!c.setUp()) {
            std::printf("[ SKIPPED  ] %s: cannot be made here\n", c.what);
            continue;
        }
        // The long names are opened: the second of the list.
        bool open = !dir.exists("boom.sfx") && !S_ISLNK(lstatOf(dir.file("boom.sfx")).st_mode);
        std::string script = open ? std::string(kOpen) + "key Down\nkey Enter\n" : "";
        script += std::string(kEdit) + "shot change\n" + kSave + "shot message\n";
        EditorRun r = runEditorScript(dir.path(), open ? "" : "boom", script, true, [&](const std::string& shot) {
            if (shot == "change") c.change();
        });
        ASSERT_EQ(r.shots.size(), 2u);
        const std::string edited = tableText();
        EXPECT_EQ(EffectTable[0].modAttack, 12);  // the edit was made
        if (!c.reason.empty()) {
            EXPECT_EQ(messageShown(r.shots[1], 55, "Cannot save " + c.shown, c.reason), "");
        }
        EXPECT_EQ(currentFileName, c.shown);
        EXPECT_EQ(allNames(), c.names);  // nothing made, nothing left behind
        for (const auto& [name, text] : c.files) EXPECT_EQ(dir.read(name), text == "edited" ? edited : text) << name;
        if (c.mode != 0) {
            EXPECT_EQ(lstatOf(dir.file("boom.sfx")).st_mode & 07777, c.mode);
        }
    }
    umask(umaskBefore);
}

// ------------------------------------------------ what sfxtool writes over

TEST_F(Hostile, NoOutputOfSfxtoolReplacesWhatIsInItsWay) {
    const bool root = geteuid() == 0;
    // A private directory, in which only root may make a device node.
    chmod(dir.path().c_str(), 0700);
    dir.write("BANK.SFX", validBank());
    dir.write("theirs.txt", "another user's file");
    struct Case {
        const char* what;
        std::string out;
        std::function<bool()> make;  // false: cannot be made here
        const char* reason;
    } cases[] = {
        {"the input bank itself", "BANK.SFX", [] { return true; }, "it is the input file"},
        {"a hard link to the input bank", "HARD.SFX",
         [&] { return link(dir.file("BANK.SFX").c_str(), dir.file("HARD.SFX").c_str()) == 0; }, "it is the input file"},
        {"a read-only file (also for root)", "ro.out",
         [&] {
             dir.write("ro.out", "keep");
             return chmod(dir.file("ro.out").c_str(), 0444) == 0;
         },
         "the file is read-only"},
        {"a FIFO", "fifo.out", [&] { return mkfifo(dir.file("fifo.out").c_str(), 0644) == 0; }, "not a plain file"},
        {"a directory", "sub.out", [&] { return mkdir(dir.file("sub.out").c_str(), 0755) == 0; }, "is a directory"},
        {"a device node (as root)", "null.out",
         [&] { return root && mknod(dir.file("null.out").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; },
         "not a plain file"},
        {"a link to /dev/null", "tonull.out", [&] { return symlink("/dev/null", dir.file("tonull.out").c_str()) == 0; },
         "not a plain file"},
        {"a link someone else planted (as root)", "planted.out",
         [&] {
             return root && symlink("theirs.txt", dir.file("planted.out").c_str()) == 0 &&
                    lchown(dir.file("planted.out").c_str(), kNobody, kNobody) == 0;
         },
         "the link belongs to another user"},
    };
    // Every command that writes a file; OUT is the path of the case.
    const std::string bank = q(dir.file("BANK.SFX"));
    const std::vector<std::string> commands = {
        "header " + bank + " OUT",
        "wav " + bank + " 0 OUT --seconds 0.01",
        "dro " + bank + " 0 OUT --seconds 0.01",
        "vgm " + bank + " 0 OUT --seconds 0.01",
        "sbi export " + bank + " 0 OUT",
        "run --dir " + q(dir.path()) + " --port-log OUT bank",
        "run --dir " + q(dir.path()) + " --screenshot OUT bank",
    };
    for (const auto& c : cases) {
        if (!c.make()) {
            std::printf("[ SKIPPED  ] %s: cannot be made here\n", c.what);
            continue;
        }
        const std::string out = dir.file(c.out);
        struct stat before = lstatOf(out);
        for (std::string command : commands) {
            command.replace(command.find("OUT"), 3, q(out));
            SCOPED_TRACE(std::string(c.what) + ": " + command);
            std::string err;
            EXPECT_EQ(runSfxtool(command, nullptr, &err), 1);
            EXPECT_NE(err.find("cannot write " + out + ": " + c.reason + "\n"), std::string::npos) << err;
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
            struct stat after = lstatOf(out);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_size, before.st_size);
        }
    }
    EXPECT_EQ(dir.read("BANK.SFX"), validBank());
    EXPECT_EQ(dir.read("theirs.txt"), "another user's file");
    EXPECT_EQ(dir.read("ro.out"), "keep");
    for (const auto& n : allNames()) EXPECT_NE(n.rfind(".sfxed", 0), 0u) << n;
    // An output that is there keeps its exact mode.
    dir.write("private.h", "old");
    chmod(dir.file("private.h").c_str(), 0600);
    EXPECT_EQ(runSfxtool("header " + bank + " " + q(dir.file("private.h"))), 0);
    EXPECT_EQ(lstatOf(dir.file("private.h")).st_mode & 07777, 0600u);
    EXPECT_NE(dir.read("private.h"), "old");
}

// With too few file descriptors left for PLplot to read its drivers, a
// picture says so, in one line (before: that the Cairo driver "is not
// installed", after PLplot's own lines).
TEST_F(Hostile, APictureWithTooFewFileDescriptorsSaysSo) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers need file descriptors of their own, more than the limit leaves";
#endif
    dir.write("BANK.SFX", validBank());
    if (std::system("command -v prlimit >/dev/null 2>&1") != 0) GTEST_SKIP() << "no prlimit";
    for (const char* command : {"sheet", "plot"}) {
        SCOPED_TRACE(command);
        const std::string out = dir.file(std::string(command) + ".png");
        const int status = std::system(("prlimit --nofile=5 -- " + std::string(SFXTOOL_PATH) + " " + command + " " +
                                        q(dir.file("BANK.SFX")) + (std::string(command) == "plot" ? " 0 " : " ") +
                                        q(out) + " 2>" + q(dir.file("err")))
                                           .c_str());
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(dir.read("err"), "sfxtool " + std::string(command) + ": cannot write " + out +
                                       ": too many files are open to draw (this process may have 5 open at "
                                       "once: ulimit -n)\n");
        EXPECT_FALSE(dir.exists(std::string(command) + ".png"));
    }
}

TEST_F(Hostile, SfxtoolReadsNothingButPlainFiles) {
    dir.write("BANK.SFX", validBank());
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0644), 0);
    mkdir(dir.file("sub").c_str(), 0755);
    const std::string bank = q(dir.file("BANK.SFX"));
    struct Case {
        std::string command;  // IN is the thing read
        std::string prefix;   // of the message
    } cases[] = {
        {"sbi import IN " + bank + " 0", "sfxtool sbi import: cannot read "},
        {"show IN", "sfxtool: cannot read "},
        {"header IN " + q(dir.file("out.h")), "sfxtool: cannot read "},
        {"wav IN 0 " + q(dir.file("out.wav")), "sfxtool: cannot read "},
        {"sbi import " + q(dir.file("none.sbi")) + " IN 0", "sfxtool sbi import: cannot read "},
        {"match IN " + bank + " 0 --seed 1 --seconds 0", "sfxtool match: cannot read "},
    };
    for (const auto& [name, reason] : std::vector<std::pair<std::string, std::string>>{
             {"fifo", "not a plain file"}, {"sub", "is a directory"}, {"sub/", "is a directory"}}) {
        for (const auto& c : cases) {
            std::string command = c.command;
            command.replace(command.find("IN"), 2, q(dir.file(name)));
            SCOPED_TRACE(command);
            std::string err;
            EXPECT_EQ(runSfxtool(command, nullptr, &err), 1);
            // The SBI file that is not there is found missing first.
            std::string wanted = c.command.find("none.sbi") != std::string::npos
                                     ? c.prefix + dir.file("none.sbi") + ": no such file\n"
                                     : c.prefix + dir.file(name) + ": " + reason + "\n";
            EXPECT_EQ(err, wanted);
        }
    }
    // A path that names nothing says so, not that it is a directory.
    std::string err;
    EXPECT_EQ(runSfxtool("show " + q(dir.file("none/")), nullptr, &err), 1);
    EXPECT_EQ(err, "sfxtool: cannot read " + dir.file("none/") + ": no such file\n");
    EXPECT_EQ(runSfxtool("match " + q(dir.file("none.wav")) + " " + bank + " 0", nullptr, &err), 1);
    EXPECT_EQ(err, "sfxtool match: cannot read " + dir.file("none.wav") + ": no such file\n");
    // A file that is no sound (the bank itself) is named as such in this
    // program's words, not libsndfile's "Format not recognised.".
    EXPECT_EQ(runSfxtool("match " + bank + " " + bank + " 5", nullptr, &err), 1);
    EXPECT_EQ(err, "sfxtool match: cannot read " + dir.file("BANK.SFX") +
                       ": not a sound file (WAV, FLAC, Ogg, AIFF or another that libsndfile reads)\n");
    EXPECT_EQ(dir.read("BANK.SFX"), validBank());
}

TEST_F(Hostile, SbiImportHonoursAReadOnlyBankAndWhatIsNoBank) {
    dir.write("BANK.SFX", validBank());
    ASSERT_EQ(runSfxtool("sbi export " + q(dir.file("BANK.SFX")) + " 5 " + q(dir.file("i.sbi"))), 0);
    // Read-only for root as for everyone.
    dir.write("LOCKED.SFX", validBank());
    chmod(dir.file("LOCKED.SFX").c_str(), 0444);
    std::string err;
    EXPECT_EQ(runSfxtool("sbi import " + q(dir.file("i.sbi")) + " " + q(dir.file("LOCKED.SFX")) + " 0", nullptr, &err),
              1);
    EXPECT_EQ(err, "sfxtool: cannot write " + dir.file("LOCKED.SFX") + ": the file is read-only\n");
    EXPECT_EQ(dir.read("LOCKED.SFX"), validBank());
    // A file of text lines is not made a bank; reading it only adds a note.
    std::string text;
    for (int i = 0; i < 30; ++i) text += "line " + std::to_string(i) + " of a text\n";
    dir.write("notes.txt", text);
    EXPECT_EQ(runSfxtool("sbi import " + q(dir.file("i.sbi")) + " " + q(dir.file("notes.txt")) + " 0", nullptr, &err),
              1);
    const std::string note =
        "sfxtool: note: " + dir.file("notes.txt") + " does not look like a bank: no line reads as a register string\n";
    EXPECT_EQ(err, note + "sfxtool: cannot write " + dir.file("notes.txt") + ": it does not look like a bank file\n");
    EXPECT_EQ(dir.read("notes.txt"), text);
    std::string out;
    EXPECT_EQ(runSfxtool("show " + q(dir.file("notes.txt")), &out, &err), 0);
    EXPECT_EQ(err, note);
    EXPECT_NE(out, "");
    // The bank itself: the import goes into the file it came from, and
    // effect 0 gets the instrument of effect 5, its F-number, octave and
    // channel staying.
    ASSERT_TRUE(loadBank("BANK.SFX"));
    const EffectRecord original = EffectTable[0];
    EXPECT_EQ(runSfxtool("sbi import " + q(dir.file("i.sbi")) + " " + q(dir.file("BANK.SFX")) + " 0", nullptr, &err),
              0);
    EXPECT_EQ(err, "");
    ASSERT_TRUE(loadBank("BANK.SFX"));
    for (int k = 1; k <= kFieldCount; ++k) {
        bool stays = k == 17 || k == 18 || k == 21;  // frequencyNumber, octave, channel
        EXPECT_EQ(effectField(EffectTable[0], k), effectField(stays ? original : EffectTable[5], k))
            << kFieldNames[k - 1];
    }
}

TEST_F(Hostile, AFileThatIsNoBankLoadsWithANote) {
    std::string text;
    for (int i = 0; i < 30; ++i) text += "line " + std::to_string(i) + " of a text\r\n";
    dir.write("NOTES.SFX", text);
    dir.write("A.SFX", validBank());
    // At start-up: the box over the main screen; any answer closes it.
    EditorRun r = runEditorScript(dir.path(), "notes", "shot note\nkey Enter\nshot after\n");
    ASSERT_EQ(r.shots.size(), 2u);
    EXPECT_EQ(messageShown(r.shots[0], 8, "NOTES.SFX does not look like a bank", "Save would replace what it holds"),
              "");
    EXPECT_EQ(currentFileName, "NOTES.SFX");  // loaded: the user has been warned
    // Through Open, after A.SFX: the second row of the chooser.
    r = runEditorScript(dir.path(), "a",
                        std::string(kOpen) + "key Down\nkey Enter\nshot note\nkey Enter\nshot after\n");
    ASSERT_EQ(r.shots.size(), 2u);
    EXPECT_EQ(messageShown(r.shots[0], 8, "NOTES.SFX does not look like a bank", "Save would replace what it holds"),
              "");
    EXPECT_EQ(currentFileName, "NOTES.SFX");
    EXPECT_EQ(dir.read("NOTES.SFX"), text);
}
