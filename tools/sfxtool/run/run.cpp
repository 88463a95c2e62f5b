// sfxtool run: the editor on the headless machine.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "app/run_editor.h"
#include "hosts/headless/headless.h"
#include "hosts/headless/port_log_file.h"
#include "hosts/headless/script.h"
#include "host/host_file.h"
#include "host/screenshot.h"
#include "tools/sfxtool/cli/arguments.h"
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

// The script, read line by line as the run plays it (with the bounded
// line reader of the banks), so that neither its length nor a line that
// never ends costs memory, and nothing of it is copied anywhere. A plain
// file is read twice: once to check every line before the run, then again
// from where it started. Anything else (stdin, a pipe, a device) is read
// once, and a line that cannot be read ends the run where it is.
class ScriptInput {
public:
    ~ScriptInput() {
        if (fd > STDERR_FILENO) close(fd);
    }
    // False with *error when the script cannot be read.
    bool open(const std::string& name, std::string* error) {
        if (name == "-") {
            fd = STDIN_FILENO;
        } else {
            struct stat st;
            if (stat(name.c_str(), &st) != 0) {
                *error = hostErrorText(errno);
                return false;
            }
            if (S_ISDIR(st.st_mode)) {
                *error = "is a directory";
                return false;
            }
            fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                *error = hostErrorText(errno);
                return false;
            }
        }
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) startsAt = lseek(fd, 0, SEEK_CUR);
        return true;
    }
    // Whether every line can be checked before the run.
    bool checkedFirst() const { return startsAt >= 0; }
    // The lines of the script, from its start.
    BoundedLineReader& start() {
        if (startsAt >= 0) lseek(fd, startsAt, SEEK_SET);
        lines.emplace(fd, kMaxScriptLineBytes);
        return *lines;
    }

private:
    int fd = -1;
    off_t startsAt = -1;  // a plain file: where the script starts in it
    std::optional<BoundedLineReader> lines;
};

int runRun(const RunOptions& o) {
    struct stat st;
    if (stat(o.dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        say("run", o.dir + " is not a directory");
        return 1;
    }
    const std::string scriptName = o.script == "-" ? "stdin" : o.script;
    ScriptInput input;
    if (o.scriptGiven) {
        std::string error;
        if (!input.open(o.script, &error)) {
            say("run", "cannot read the script " + scriptName + ": " + error);
            return 1;
        }
        if (input.checkedFirst()) {
            ScriptReader check(input.start());
            ScriptAction action;
            while (check.next(&action)) {}
            if (!check.error().empty()) {
                say("run", scriptName + ": " + check.error());
                return 2;
            }
        }
    }
    // What the run writes must not replace the script it reads, either.
    std::optional<HostFileId> scriptId;
    HostFileId id;
    if (o.script == "-")
        scriptId = hostFileIdOfOpenFile(STDIN_FILENO);
    else if (o.scriptGiven && hostFileIdOf(o.script, &id))
        scriptId = id;
    // Nor each other: the port log and the screenshot at the end, and the
    // shots of the script, each name a file of their own.
    HostNameInDirectory portLogName, screenshotName;
    const bool portLogNamed = o.portLogGiven && hostNameInDirectoryOf(o.portLog, &portLogName);
    const bool screenshotNamed = o.screenshotGiven && hostNameInDirectoryOf(o.screenshot, &screenshotName);
    HostFileId portLogFile, screenshotFile;
    if (portLogNamed && screenshotNamed &&
        (sameHostName(portLogName, screenshotName) ||
         (hostFileIdOf(o.portLog, &portLogFile) && hostFileIdOf(o.screenshot, &screenshotFile) &&
          portLogFile == screenshotFile))) {
        say("run", "cannot write " + o.screenshot + ": it is the port log too; nothing was written");
        return 1;
    }
    portLogName.reason = "it is the port log of this run";
    screenshotName.reason = "it is the screenshot of this run";
    BoundedLineReader noScript = BoundedLineReader::ofText("", kMaxScriptLineBytes);
    ScriptReader reader(!o.scriptGiven ? noScript : input.start());

    HeadlessBackend machine;
    // Nor any bank the editor has read or written so far. The checks of
    // every output, with the names of the other outputs.
    enum class Output { portLog, screenshot, shot };
    auto checks = [&](Output output) {
        HostWriteOptions options = outputChecks();
        if (scriptId) options.inputs.push_back(*scriptId);
        const std::vector<HostFileId>& banks = machine.drive().filesSeen();
        options.inputs.insert(options.inputs.end(), banks.begin(), banks.end());
        if (portLogNamed && output != Output::portLog) options.names.push_back(portLogName);
        if (screenshotNamed && output != Output::screenshot) options.names.push_back(screenshotName);
        return options;
    };
    // Nothing of the run is kept: the port log goes straight to its file.
    machine.recordPorts = false;
    machine.opl.keepLog = false;
    PortLogFile portLog;
    std::string portLogError;
    bool portLogOpen = o.portLogGiven && portLog.open(o.portLog, checks(Output::portLog), &portLogError);
    machine.portLogTo = portLogOpen ? &portLog : nullptr;
    std::string tail;
    for (size_t i = 0; i < o.words.size(); ++i) tail += (i ? " " : "") + o.words[i];
    machine.mousePresent = !o.noMouse;
    ScriptPlayer player(machine, reader);
    bool shotFailed = false;
    player.onShot = [&](const std::string& file) {
        std::string err;
        if (!writeScreenshotPng(file, machine.screen.data(), &err, checks(Output::shot))) {
            say("run", "cannot write " + file + ": " + err);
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

    for (const auto& line : machine.consoleLines) sayLine(line);
    if (!reader.error().empty()) {
        // A line of a script read only once, or of a file that changed
        // after it was checked: the run did not go as the script says, and
        // what it would have written at its end is not written.
        say("run", scriptName + ": " + reader.error());
        return 2;
    }
    if (shotFailed && status == 0) status = 1;
    if (o.portLogGiven) {
        if (!portLogOpen || !portLog.commit(checks(Output::portLog).inputs, &portLogError)) {
            sayLine("sfxtool: cannot write " + o.portLog + ": " + portLogError);
            if (status == 0) status = 1;
        }
    }
    if (o.screenshotGiven) {
        std::string err;
        if (!writeScreenshotPng(o.screenshot, machine.screen.data(), &err, checks(Output::screenshot))) {
            say("run", "cannot write " + o.screenshot + ": " + err);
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
