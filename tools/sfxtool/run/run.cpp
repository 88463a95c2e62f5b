// sfxtool run: the editor on the headless machine.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "app/run_editor.h"
#include "hosts/headless/headless.h"
#include "hosts/headless/port_log_file.h"
#include "hosts/headless/script.h"
#include "host/host_file.h"
#include "host/screenshot.h"
#include "tools/sfxtool/cli/commands.h"
#include "tools/sfxtool/cli/output.h"

namespace {

struct RunOptions {
    std::string dir = ".";
    std::string portLog;
    std::string screenshot;
    std::string script;
    bool noMouse = false;
    std::vector<std::string> words;
    // Which of the three files were named, even as '' (which names no file).
    bool portLogGiven = false, screenshotGiven = false, scriptGiven = false;
};

// The script is read twice: once to check every line before the run, once
// line by line as the run plays it, so that its length costs no memory. A
// plain file is opened again; anything else (stdin, a pipe) is kept in a
// temporary file in between.
class ScriptInput {
public:
    ~ScriptInput() {
        if (!spool.empty()) std::remove(spool.c_str());
    }
    // False with *error when the script cannot be read.
    bool open(const std::string& name, std::string* error) {
        if (name == "-") return keep(std::cin, error);
        struct stat st;
        if (stat(name.c_str(), &st) != 0) {
            *error = std::strerror(errno);
            return false;
        }
        if (S_ISDIR(st.st_mode)) {
            *error = "is a directory";
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            std::ifstream in(name, std::ios::binary);
            if (!in) {
                *error = std::strerror(errno);
                return false;
            }
            return keep(in, error);
        }
        path = name;
        in.open(path, std::ios::binary);
        if (!in) {
            *error = std::strerror(errno);
            return false;
        }
        return true;
    }
    // The stream of the script, from its start.
    std::istream& start() {
        in.clear();
        in.seekg(0);
        return in;
    }

private:
    bool keep(std::istream& from, std::string* error) {
        const char* tmp = std::getenv("TMPDIR");
        std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/sfxtool-script-XXXXXX";
        std::vector<char> chars(name.begin(), name.end());
        chars.push_back('\0');
        int fd = mkstemp(chars.data());
        if (fd < 0) {
            *error = std::string("no room for it: ") + std::strerror(errno);
            return false;
        }
        close(fd);
        spool = chars.data();
        {
            std::ofstream out(spool, std::ios::binary);
            char chunk[1 << 16];
            while (from.read(chunk, sizeof chunk) || from.gcount() > 0) out.write(chunk, from.gcount());
            if (!out.flush()) {
                *error = "no room for it in " + spool;
                return false;
            }
        }
        in.open(spool, std::ios::binary);
        return static_cast<bool>(in);
    }

    std::string path, spool;
    std::ifstream in;
};

int runRun(const RunOptions& o) {
    struct stat st;
    if (stat(o.dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "sfxtool run: %s is not a directory\n", o.dir.c_str());
        return 1;
    }
    const std::string scriptName = o.script == "-" ? "stdin" : o.script;
    ScriptInput input;
    if (o.scriptGiven) {
        std::string error;
        if (!input.open(o.script, &error)) {
            std::fprintf(stderr, "sfxtool run: cannot read the script %s: %s\n", scriptName.c_str(), error.c_str());
            return 1;
        }
        ScriptReader check(input.start());
        ScriptAction action;
        while (check.next(&action)) {}
        if (!check.error().empty()) {
            std::fprintf(stderr, "sfxtool run: %s: %s\n", scriptName.c_str(), check.error().c_str());
            return 2;
        }
    }
    // What the run writes must not replace the script it reads, either.
    std::optional<HostFileId> scriptId;
    HostFileId id;
    if (o.script == "-")
        scriptId = hostFileIdOfOpenFile(STDIN_FILENO);
    else if (o.scriptGiven && hostFileIdOf(o.script, &id))
        scriptId = id;
    std::istringstream noScript;
    ScriptReader reader(!o.scriptGiven ? static_cast<std::istream&>(noScript) : input.start());

    HeadlessBackend machine;
    // Nor any bank the editor has read or written so far.
    auto checks = [&] {
        HostWriteOptions options = outputChecks();
        if (scriptId) options.inputs.push_back(*scriptId);
        const std::vector<HostFileId>& banks = machine.drive().filesSeen();
        options.inputs.insert(options.inputs.end(), banks.begin(), banks.end());
        return options;
    };
    // Nothing of the run is kept: the port log goes straight to its file.
    machine.recordPorts = false;
    machine.opl.keepLog = false;
    PortLogFile portLog;
    std::string portLogError;
    bool portLogOpen = o.portLogGiven && portLog.open(o.portLog, checks(), &portLogError);
    machine.portLogTo = portLogOpen ? &portLog : nullptr;
    std::string tail;
    for (size_t i = 0; i < o.words.size(); ++i) tail += (i ? " " : "") + o.words[i];
    machine.mousePresent = !o.noMouse;
    ScriptPlayer player(machine, reader);
    bool shotFailed = false;
    player.onShot = [&](const std::string& file) {
        std::string err;
        if (!writeScreenshotPng(file, machine.screen.data(), &err, checks())) {
            std::fprintf(stderr, "sfxtool run: cannot write %s: %s\n", file.c_str(), err.c_str());
            shotFailed = true;
        }
    };
    machine.onInputRequest = [&](bool keyboard) { player.step(keyboard); };

    int status = 0;
    try {
        status = runEditorOn(machine, o.dir, tail);
    } catch (const PowerOff&) {
        // The script is over: the program ends where it is, with status 0.
    }

    for (const auto& line : machine.consoleLines) std::fprintf(stderr, "%s\n", line.c_str());
    if (!reader.error().empty()) {
        // The file changed after it was checked.
        std::fprintf(stderr, "sfxtool run: %s: %s\n", scriptName.c_str(), reader.error().c_str());
        status = 2;
    }
    if (shotFailed && status == 0) status = 1;
    if (o.portLogGiven) {
        if (!portLogOpen || !portLog.commit(checks().inputs, &portLogError)) {
            std::fprintf(stderr, "sfxtool: cannot write %s: %s\n", o.portLog.c_str(), portLogError.c_str());
            if (status == 0) status = 1;
        }
    }
    if (o.screenshotGiven) {
        std::string err;
        if (!writeScreenshotPng(o.screenshot, machine.screen.data(), &err, checks())) {
            std::fprintf(stderr, "sfxtool run: cannot write %s: %s\n", o.screenshot.c_str(), err.c_str());
            if (status == 0) status = 1;
        }
    }
    return status;
}

}  // namespace

void addRunCommand(CLI::App& app) {
    static RunOptions run;
    CLI::App* r = app.add_subcommand("run", "Run the editor on the headless machine (no window, no sound)");
    r->add_option("--dir", run.dir, "The directory that plays the current directory (default: .)");
    CLI::Option* portLog =
        r->add_option("--port-log", run.portLog, "Write every port operation to FILE ('out PPP VV' / 'in PPP')");
    CLI::Option* screenshot =
        r->add_option("--screenshot", run.screenshot, "Write the screen as it is when the run ends to FILE.png");
    CLI::Option* script =
        r->add_option("--script", run.script, "Drive the editor with the user actions in FILE ('-': stdin)");
    r->add_flag("--no-mouse", run.noMouse, "Run without a mouse driver");
    r->add_option("WORD", run.words, "The command tail, the words joined by single blanks");
    registerCommand(r, [portLog, screenshot, script] {
        run.portLogGiven = portLog->count() > 0;
        run.screenshotGiven = screenshot->count() > 0;
        run.scriptGiven = script->count() > 0;
        return runRun(run);
    });
}
