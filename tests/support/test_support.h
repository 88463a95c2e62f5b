// Helpers shared by the tests: scratch directories, bank files, headless
// runs of the editor driven by a script.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "hosts/headless/headless.h"
#include "hosts/headless/script.h"
#include "opl/opl_sink.h"
#include "opl/opl_write.h"

// A fresh empty directory, removed with everything in it when the object goes.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    const std::string& path() const { return dir; }
    std::string file(const std::string& name) const { return dir + "/" + name; }
    void write(const std::string& name, const std::string& contents) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;

private:
    std::string dir;
};

// Runs the editor in hostDirectory on the given machine with its tail. The
// machine's onInputRequest decides when the run ends: it throws PowerOff
// when its script is over (or ProgramExit, for example through dosExit).
// The DOS drive of the machine in use, on a fresh drive at directory: for a
// test that calls the DOS services of platform.h directly (the bank file,
// the file chooser). Without a machine in use, a headless machine of the
// test's own is put in use until the test ends.
DosDrive& useDriveAt(const std::string& directory);
// The drive of the machine in use.
DosDrive& driveInUse();

struct HeadlessRunResult {
    int status;  // the program's exit status
    bool ended;  // true when the program itself ended (Esc, Quit, no mouse)
};
HeadlessRunResult runEditorHeadless(HeadlessBackend& machine, const std::string& hostDirectory);

// The outcome of one headless run.
struct EditorRun {
    int status = 0;
    bool ended = false;  // the program ended by itself (Esc, Quit, no mouse)
    std::vector<PortOperation> ports;
    std::vector<TimedOplWrite> chip;  // the OPL2's register writes
    std::vector<uint8_t> screen;
    std::vector<std::string> console;
    std::vector<std::vector<uint8_t>> shots;  // the screen at each "shot" line
    int hideLevel = 0;
};

// Runs the editor in dir with the command tail and the script (the format of
// sfxtool run --script); a "shot" line keeps the screen in shots, after
// atShot (when given) has been called with its file name: a test can change
// the directory there, in the middle of a session.
EditorRun runEditorScript(const std::string& dir, const std::string& tail, const std::string& script, bool mouse = true,
                          const std::function<void(const std::string&)>& atShot = {});

// The same, the OPL2's writes going to the sink as well (a board, a
// recording), as the desktop hands them to its sound.
EditorRun runEditorScriptInto(OplSink& sink, const std::string& dir, const std::string& tail, const std::string& script,
                              const std::function<void(const std::string&)>& atShot = {});

// The (register, value) pairs written to the OPL2, as its device logged them.
std::vector<OplWrite> chipWrites(const EditorRun& run);
std::vector<OplWrite> chipWrites(const HeadlessBackend& machine);

// Runs sfxtool with the arguments (a shell command line); returns the exit
// status and fills out/err.
int runSfxtool(const std::string& args, std::string* out = nullptr, std::string* err = nullptr);

// sfxtool running in the background, its standard error going to a file;
// killed (and waited for) when the object goes while it still runs.
class SfxtoolProcess {
public:
    SfxtoolProcess(const std::vector<std::string>& args, const std::string& stderrFile);
    ~SfxtoolProcess();
    SfxtoolProcess(const SfxtoolProcess&) = delete;
    SfxtoolProcess& operator=(const SfxtoolProcess&) = delete;
    pid_t pid() const { return child; }
    // Waits until it has ended, for at most the seconds (a limit only a
    // hang reaches). Its exit status; 128 + the signal when a signal ended
    // it; -1 when it was still running at the limit (it is then killed).
    int wait(int seconds);

private:
    pid_t child = -1;
};

// The processes whose parent is pid, as /proc lists them now.
std::vector<pid_t> childProcessesOf(pid_t pid);
// Polls (a few milliseconds apart) until the condition holds, for at most
// the seconds; false when the limit was reached.
bool waitUntil(const std::function<bool()>& condition, int seconds);

// Child processes. The tests run as root in CI, and root reads and writes
// through every permission: cases that need a plain user run in a child
// that has given up its rights for good.
constexpr uid_t kNobody = 65534;
struct ChildAs {
    bool dropRights = false;
    bool anyPlainUser = false;  // not root: any user will do, the test's own too
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;    // the supplementary groups
    static const ChildAs root;    // the test's own rights
    static const ChildAs nobody;  // the user nobody, or the test's own user when that is not root
    static ChildAs user(uid_t uid, gid_t gid, std::vector<gid_t> groups = {});  // only as root
};
// What a child process reported: the text it returned, or that it had to be
// killed.
struct ChildOutcome {
    bool timedOut = false;
    std::string text;
};
// Runs fn in a child process and returns its text. With ownMounts it works
// in a mount namespace of its own, so its mounts vanish with it. A child that
// does not finish within the seconds is killed. A child that could not be
// set up returns a text starting with "skip:". A child that is another user
// works in "/" and runs a copy of sfxtool that every user may run, so that
// a clone in a directory only root may enter (root's home) does not matter.
ChildOutcome inChild(const std::function<std::string()>& fn, const ChildAs& as = ChildAs::root, bool ownMounts = false,
                     int seconds = 60);

#define SKIP_IF_CHILD_COULD_NOT(outcome) \
    if ((outcome).text.rfind("skip:", 0) == 0) GTEST_SKIP() << (outcome).text

// The default bank line of effect 0 and of an all-zero effect.
extern const char* const kDefaultLine0;
extern const char* const kZeroLine;
std::string bankText(const std::vector<std::string>& lines);  // joined with CR LF after each
