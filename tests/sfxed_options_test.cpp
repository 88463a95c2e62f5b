#include <gtest/gtest.h>

#include "app/main/sfxed_options.h"
#include "app/startup.h"

namespace {

using Action = SfxedCommandLine::Action;

const char* actionName(Action a) {
    switch (a) {
    case Action::kRun: return "run";
    case Action::kHelp: return "help";
    case Action::kVersion: return "version";
    case Action::kWrongUsage: return "wrong usage";
    }
    return "?";
}

}  // namespace

// Only a first word that starts with -- is an option; every other command
// line is the DOS program's command tail, and after a lone -- so is the rest.
TEST(SfxedCommandLine, TakesOptionsOnlyFromAFirstWordOfTwoDashes) {
    struct Case {
        std::vector<std::string> words;
        Action action;
        const char* tail;  // for kRun
        const char* bank;  // what start-up looks for, for kRun
    } cases[] = {
        {{}, Action::kRun, "", ""},
        {{"boom"}, Action::kRun, "boom", "BOOM.SFX"},
        {{"my", "boom"}, Action::kRun, "my boom", "MY BOOM.SFX"},
        {{"C:\\SOUNDS\\BOOM.SFX"}, Action::kRun, "C:\\SOUNDS\\BOOM.SFX", "BOOM.SFX"},
        {{"--help"}, Action::kHelp, "", ""},
        {{"--help", "boom"}, Action::kHelp, "", ""},
        {{"--version"}, Action::kVersion, "", ""},
        {{"--version", "--help"}, Action::kVersion, "", ""},
        // A single dash is a name, as the DOS program took it.
        {{"-h"}, Action::kRun, "-h", "-H.SFX"},
        {{"-boom.sfx"}, Action::kRun, "-boom.sfx", "-BOOM.SFX"},
        {{"-"}, Action::kRun, "-", "-.SFX"},
        // Words after the first are the tail's, dashes and all.
        {{"boom", "--help"}, Action::kRun, "boom --help", "BOOM --HELP.SFX"},
        {{"--"}, Action::kRun, "", ""},
        {{"--", "--boom"}, Action::kRun, "--boom", "--BOOM.SFX"},
        {{"--", "--help"}, Action::kRun, "--help", "--HELP.SFX"},
        {{"--", "a", "--", "b"}, Action::kRun, "a -- b", "A -- B.SFX"},
        {{"--", ""}, Action::kRun, "", ""},
        {{"--helpme"}, Action::kWrongUsage, "", ""},
        {{"--help=1"}, Action::kWrongUsage, "", ""},
        {{"---"}, Action::kWrongUsage, "", ""},
        {{"--boom", "x"}, Action::kWrongUsage, "", ""},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& w : c.words) shown += " [" + w + "]";
        SfxedCommandLine line = readSfxedCommandLine(c.words);
        EXPECT_STREQ(actionName(line.action), actionName(c.action)) << shown;
        if (c.action != Action::kRun) continue;
        EXPECT_EQ(line.tail, c.tail) << shown;
        EXPECT_EQ(bankNameFromCommandTail(line.tail), c.bank) << shown;
    }
}

TEST(SfxedCommandLine, NamesAnUnknownOptionInOneLine) {
    SfxedCommandLine line = readSfxedCommandLine({"--bogus", "boom"});
    ASSERT_EQ(line.action, Action::kWrongUsage);
    EXPECT_EQ(line.error.rfind("sfxed: '--bogus' is not an option", 0), 0u) << line.error;
    EXPECT_EQ(line.error.find('\n'), line.error.size() - 1) << line.error;
    EXPECT_NE(line.error.find("after --"), std::string::npos) << line.error;
}

// The help names every option the command line takes, and is laid out as
// sfxtool's (the manual page is made from both the same way).
TEST(SfxedCommandLine, HelpNamesEveryOption) {
    std::string help = kSfxedHelp;
    EXPECT_EQ(help.find("\nUsage: sfxed "), help.find('\n'));
    for (const char* option : {"\n  --help ", "\n  --version ", "\n  -- ", "\nOptions:\n", "\n  SFXED_OPL "})
        EXPECT_NE(help.find(option), std::string::npos) << option;
    EXPECT_EQ(help.back(), '\n');
}
