// The command line of the desktop editor: a first word that starts with --
// is an option (--help, --version); otherwise, and after a lone --, the
// words are the command tail the DOS program took.
#pragma once

#include <string>
#include <vector>

struct SfxedCommandLine {
    enum class Action { kRun, kHelp, kVersion, kWrongUsage };
    Action action = Action::kRun;
    // For kRun: the command tail, the words joined by single blanks.
    std::string tail;
    // For kWrongUsage: the one line that says why, with its line end.
    std::string error;
};

// The words after the program's name.
SfxedCommandLine readSfxedCommandLine(const std::vector<std::string>& words);

// What --help prints.
extern const char* const kSfxedHelp;
