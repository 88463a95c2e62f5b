// sfxtool: the command-line companion of the sfxed editor.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <new>
#include <sys/resource.h>
#include <system_error>

#include "host/host_file.h"
#include "hosts/version/program_version.h"
#include "tools/sfxtool/cli/arguments.h"
#include "tools/sfxtool/cli/commands.h"
#include "tools/sfxtool/cli/output.h"

namespace {

// A command as the user types it: "sfxtool sbi export".
std::string commandPath(const CLI::App* command) {
    std::string path;
    for (; command != nullptr; command = command->get_parent())
        path = command->get_name() + (path.empty() ? "" : " " + path);
    return path;
}

// The usage of a command, named by its whole path.
std::string usageOf(const CLI::App* command) {
    return command->help(command->get_parent() ? commandPath(command->get_parent()) : "");
}

// Where a command is expected (after "sfxtool", after "sfxtool sbi") and
// the word given is none of them, says so with the list of the commands
// and returns false.
bool commandWordsAreKnown(CLI::App& app, int argc, char** argv) {
    CLI::App* at = &app;
    auto commandsOf = [](CLI::App* a) { return a->get_subcommands([](CLI::App*) { return true; }); };
    auto namesOf = [](const std::vector<CLI::App*>& commands) {
        std::vector<std::string> names;
        for (CLI::App* c : commands) names.push_back(c->get_name());
        return listInWords(names);
    };
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        if (word == "--") return true;
        std::vector<CLI::App*> commands = commandsOf(at);
        if (commands.empty()) return true;  // the command's own arguments
        if (word == "-h" || word == "--help" || word == "--help-all") return true;
        if (at == &app && word == "--version") return true;
        if (word.empty() || word[0] == '-') {
            // Before its command, a word of options can only be one of the
            // help options, or sfxtool's own --version.
            sayLine(commandPath(at) + ": '" + word +
                    "' is not an option here; give a command first: " + namesOf(commands));
            std::fputs(usageOf(at).c_str(), stderr);
            return false;
        }
        CLI::App* next = nullptr;
        for (CLI::App* c : commands)
            if (c->check_name(word)) next = c;
        if (next == nullptr) {
            sayLine(commandPath(at) + ": '" + word + "' is not a command; the commands are " + namesOf(commands));
            std::fputs(usageOf(at).c_str(), stderr);
            return false;
        }
        at = next;
    }
    std::vector<CLI::App*> commands = commandsOf(at);
    if (commands.empty()) return true;
    sayLine(commandPath(at) + ": a command is needed: " + namesOf(commands));
    std::fputs(usageOf(at).c_str(), stderr);
    return false;
}

// The first word of the command line that looks like an option and is none
// of the command's ("-boom.sfx"); empty when there is none. CLI11 takes such
// a word for an option, and then reports the argument it stood for as missing.
std::string unknownOptionWord(const CLI::App* command, int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        if (word == "--") break;
        if (word.size() < 2 || word[0] != '-' || (word[1] >= '0' && word[1] <= '9')) continue;
        std::string name = word.substr(0, word.find('='));
        if (name == "-h" || name == "--help" || name == "--help-all") continue;
        if (command->get_option_no_throw(name) == nullptr) return word;
    }
    return "";
}

// Output that did not reach its file (a full disk, a device that refuses
// it) makes the command fail, whatever it made of its work; except where
// the command's result is a bank it has written, which the status reports.
int withOutputWritten(int status) {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
    const std::string why = standardOutputError();
    if (bankWritten()) {
        sayLine("sfxtool: warning: the bank was written, but not the report of it: " + why);
        return status;
    }
    sayLine("sfxtool: cannot write the output: " + why);
    return status == 0 ? 1 : status;
}

// The limit of address space this process runs under, as the end of a
// message ("this process may use 400 MB: ulimit -v"); empty without one.
std::string addressSpaceLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return "";
    return " (this process may use " + std::to_string(limit.rlim_cur / 1000000) + " MB: ulimit -v)";
}

}  // namespace

int main(int argc, char** argv) {
    // Each thread's first allocation would reserve 64 MB of address space
    // of its own (a malloc arena); with a thread for each core that alone
    // took a gigabyte, and a limit of address space was reached long before
    // the memory was used (GLib's threads while a picture is drawn, too).
    // One arena serves them as well: each thread keeps a cache of its own
    // small blocks, and the large ones are mapped apart.
    mallopt(M_ARENA_MAX, 1);
    // Ctrl+C or a kill in the middle of a write leaves no half-written file.
    removeHostTempFilesOnStop();
    keepStandardOutputErrors();
    // The usage lines name the program as the user knows it, wherever it was
    // built or installed.
    CLI::App app{"sfxtool: run, inspect, export, make, picture and play sfxed sound effect banks (.SFX)", "sfxtool"};
    app.require_subcommand(1);
    app.set_help_all_flag("--help-all", "Show the help of every command");
    addRunCommand(app);
    addInspectCommands(app);
    addWavCommand(app);
    addCaptureCommands(app);
    addSbiCommands(app);
    addHeaderCommand(app);
    addAsmCommand(app);
    addDesignCommands(app);
    addPlayCommand(app);
    addPictureCommands(app);
    addInstrumentCommands(app);
    // After the commands, so that it is sfxtool's alone.
    app.set_version_flag("--version", versionText("sfxtool"),
                         "Print the version, the OPL2 emulators and the AdPlug version, and exit");
    if (!commandWordsAreKnown(app, argc, argv)) return 2;
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForVersion& e) {
        std::fputs(e.what(), stdout);
        return withOutputWritten(0);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return withOutputWritten(0);
    } catch (const CLI::CallForAllHelp&) {
        std::fputs(app.help("", CLI::AppFormatMode::All).c_str(), stdout);
        return withOutputWritten(0);
    } catch (const CLI::ParseError& e) {
        // A subcommand's --help is reported through the same path.
        if (e.get_exit_code() == 0) {
            for (CLI::App* sub : app.get_subcommands()) std::fputs(sub->help().c_str(), stdout);
            if (app.get_subcommands().empty()) std::fputs(app.help().c_str(), stdout);
            return withOutputWritten(0);
        }
        CLI::App* where = &app;
        while (!where->get_subcommands().empty()) where = where->get_subcommands().front();
        std::string unknown = dynamic_cast<const CLI::RequiredError*>(&e) ? unknownOptionWord(where, argc, argv) : "";
        if (!unknown.empty())
            sayLine(commandPath(where) + ": '" + unknown +
                    "' is not an option (a name that starts with - goes after --)");
        else
            sayLine(std::string("sfxtool: ") + e.what());
        std::fputs(usageOf(where).c_str(), stderr);
        return 2;
    }
    if (CommandAction action = actionOf(app)) {
        CLI::App* command = &app;
        while (!command->get_subcommands().empty()) command = command->get_subcommands().front();
        // What the command could not get from the system (memory, threads,
        // processes, files) ends it in one line; every output it was
        // writing is left out whole (the writers remove their temporary
        // files as the stack unwinds).
        try {
            return withOutputWritten(action());
        } catch (const std::bad_alloc&) {
            sayLine(commandPath(command) + ": not enough memory" + addressSpaceLimit());
        } catch (const std::system_error& e) {
            sayLine(commandPath(command) + ": the system gives no more: " + e.code().message() + addressSpaceLimit());
        } catch (const std::exception& e) {
            sayLine(commandPath(command) + ": " + e.what());
        }
        return 1;
    }
    std::fputs(app.help().c_str(), stderr);
    return 2;
}
