#include "support/test_support.h"

#include <array>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <fstream>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sstream>
#include <thread>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/run_editor.h"
#include "dos/dos_drive.h"
#include "machine/module_reset.h"
#include "support/remove_tree.h"

const char* const kDefaultLine0 = "&H00&H80&HC0&H00&H00&HB7&H49&H78&H64&H00&HC0&H01&H00&H00&H37&H0";
const char* const kZeroLine = "&H00&H00&H00&H00&H00&H00&H00&H00&H00&H00&HC0&H00&H00&H00&H20&H0";

ScratchDir::ScratchDir() {
    char tmpl[] = "/tmp/sfxed-test-XXXXXX";
    char* d = mkdtemp(tmpl);
    if (d == nullptr) std::abort();
    dir = d;
}

ScratchDir::~ScratchDir() { removeTree(dir); }

void ScratchDir::write(const std::string& name, const std::string& contents) const {
    std::ofstream out(file(name), std::ios::binary);
    out << contents;
}

std::string ScratchDir::read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool ScratchDir::exists(const std::string& name) const {
    std::ifstream in(file(name));
    return in.good();
}

HeadlessRunResult runEditorHeadless(HeadlessBackend& machine, const std::string& hostDirectory) {
    HeadlessRunResult result{0, true};
    try {
        result.status = runEditorOn(machine, hostDirectory, machine.tail);
    } catch (const PowerOff&) {
        result.ended = false;
    }
    return result;
}

namespace {
EditorRun runScript(const std::string& dir, const std::string& tail, const std::string& scriptText, bool mouse,
                    const std::function<void(const std::string&)>& atShot, OplSink* sink) {
    EditorRun run;
    Script script;
    std::string error;
    if (!parseScript(scriptText, &script, &error)) {
        ADD_FAILURE() << "bad test script: " << error;
        return run;
    }
    HeadlessBackend machine;
    machine.tail = tail;
    machine.mousePresent = mouse;
    if (sink) machine.opl.sink = sink;
    ScriptPlayer player(machine, script);
    player.onShot = [&](const std::string& file) {
        if (atShot) atShot(file);
        run.shots.push_back(machine.screen);
    };
    machine.onInputRequest = [&](bool keyboard) { player.step(keyboard); };
    HeadlessRunResult r = runEditorHeadless(machine, dir);
    run.status = r.status;
    run.ended = r.ended;
    run.ports = machine.portLog;
    run.chip = machine.opl.log;
    run.screen = machine.screen;
    run.console = machine.consoleLines;
    run.hideLevel = machine.hideLevel;
    return run;
}
}  // namespace

EditorRun runEditorScript(const std::string& dir, const std::string& tail, const std::string& scriptText, bool mouse,
                          const std::function<void(const std::string&)>& atShot) {
    return runScript(dir, tail, scriptText, mouse, atShot, nullptr);
}

EditorRun runEditorScriptInto(OplSink& sink, const std::string& dir, const std::string& tail,
                              const std::string& scriptText, const std::function<void(const std::string&)>& atShot) {
    return runScript(dir, tail, scriptText, true, atShot, &sink);
}

std::vector<OplWrite> chipWrites(const EditorRun& run) {
    std::vector<OplWrite> writes;
    for (const auto& w : run.chip) writes.push_back(w.write);
    return writes;
}

std::vector<OplWrite> chipWrites(const HeadlessBackend& machine) { return machine.opl.writes(); }

namespace {
// The sfxtool that runSfxtool runs: the one built, or in a child that is
// another user, a copy that user may run.
std::string sfxtoolProgram = SFXTOOL_PATH;

// A copy of sfxtool in a directory every user may enter, made once; empty
// when it cannot be made.
const std::string& sfxtoolForEveryone() {
    struct Copy {
        std::string dir, program;
        Copy() {
            char tmpl[] = "/tmp/sfxed-tool-XXXXXX";
            if (mkdtemp(tmpl) == nullptr) return;
            dir = tmpl;
            std::ifstream in(SFXTOOL_PATH, std::ios::binary);
            std::ofstream out(dir + "/sfxtool", std::ios::binary);
            out << in.rdbuf();
            out.close();
            if (in && out && chmod((dir + "/sfxtool").c_str(), 0755) == 0 && chmod(dir.c_str(), 0755) == 0)
                program = dir + "/sfxtool";
        }
        ~Copy() {
            if (dir.empty()) return;
            unlink((dir + "/sfxtool").c_str());
            rmdir(dir.c_str());
        }
    };
    static Copy copy;
    return copy.program;
}
}  // namespace

const ChildAs ChildAs::root{};
const ChildAs ChildAs::nobody{true, true, kNobody, kNobody, {}};

ChildAs ChildAs::user(uid_t uid, gid_t gid, std::vector<gid_t> groups) { return {true, false, uid, gid, groups}; }

ChildOutcome inChild(const std::function<std::string()>& fn, const ChildAs& as, bool ownMounts, int seconds) {
    bool drop = as.dropRights && geteuid() == 0;
    std::string program = drop ? sfxtoolForEveryone() : sfxtoolProgram;
    int fds[2];
    if (pipe(fds) != 0) return {false, "skip: no pipe"};
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string text;
        if (ownMounts && (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0))
            text = std::string("skip: no mount namespace of its own: ") + std::strerror(errno);
        else if (as.dropRights && !drop && !as.anyPlainUser)
            text = "skip: only root can run a child as another user";
        else if (drop && program.empty())
            text = "skip: no copy of sfxtool that another user may run";
        else if (drop &&
                 (setgroups(as.groups.size(), as.groups.data()) != 0 || setresgid(as.gid, as.gid, as.gid) != 0 ||
                  setresuid(as.uid, as.uid, as.uid) != 0 || chdir("/") != 0))
            text = std::string("skip: cannot become user ") + std::to_string(as.uid) + ": " + std::strerror(errno);
        else {
            sfxtoolProgram = program;
            text = fn();
        }
        if (write(fds[1], text.data(), text.size()) < 0) _exit(2);
        _exit(0);
    }
    close(fds[1]);
    ChildOutcome out;
    char buffer[4096];
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        int ready = poll(&p, 1, seconds * 1000);
        if (ready <= 0) {
            kill(pid, SIGKILL);
            out.timedOut = true;
            break;
        }
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        out.text.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return out;
}

int runSfxtool(const std::string& args, std::string* out, std::string* err) {
    char errName[] = "/tmp/sfxtool-err-XXXXXX";
    int errFd = mkstemp(errName);
    if (errFd >= 0) close(errFd);
    // A command that hangs is killed after two minutes (status 124).
    std::string cmd = "timeout -k 5 120 " + sfxtoolProgram + " " + args + " 2>" + errName;
    FILE* p = popen(cmd.c_str(), "r");
    std::string o;
    std::array<char, 4096> buf;
    size_t n;
    while (p && (n = fread(buf.data(), 1, buf.size(), p)) > 0) o.append(buf.data(), n);
    int status = p ? pclose(p) : -1;
    if (out) *out = o;
    std::ifstream e(errName);
    std::stringstream ss;
    ss << e.rdbuf();
    if (err) *err = ss.str();
    std::remove(errName);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string bankText(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

SfxtoolProcess::SfxtoolProcess(const std::vector<std::string>& args, const std::string& stderrFile) {
    std::vector<char*> argv{const_cast<char*>(sfxtoolProgram.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&child, sfxtoolProgram.c_str(), &files, nullptr, argv.data(), environ) != 0) child = -1;
    posix_spawn_file_actions_destroy(&files);
}

SfxtoolProcess::~SfxtoolProcess() {
    if (child <= 0) return;
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

int SfxtoolProcess::wait(int seconds) {
    if (child <= 0) return -1;
    int status = 0;
    bool ended = waitUntil([&] { return waitpid(child, &status, WNOHANG) == child; }, seconds);
    if (!ended) return -1;
    child = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<pid_t> childProcessesOf(pid_t pid) {
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return found;
    while (dirent* e = readdir(proc)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        std::ifstream in(std::string("/proc/") + e->d_name + "/stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // pid (name) state ppid ...: the name may hold blanks and parentheses.
        size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 1));
        std::string state;
        long parent = 0;
        if (rest >> state >> parent && parent == pid) found.push_back(static_cast<pid_t>(std::atol(e->d_name)));
    }
    closedir(proc);
    return found;
}

bool waitUntil(const std::function<bool()>& condition, int seconds) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
namespace {
// The machine useDriveAt() puts in use when there is none.
std::unique_ptr<HeadlessBackend> testsMachine;
const ModuleReset reset("the tests' machine", [] { testsMachine.reset(); });
}  // namespace

DosDrive& useDriveAt(const std::string& directory) {
    if (currentBackend() == nullptr) {
        testsMachine = std::make_unique<HeadlessBackend>();
        useBackend(testsMachine.get());
    }
    currentBackend()->useDirectory(directory);
    return driveInUse();
}

DosDrive& driveInUse() { return currentBackend()->drive(); }
