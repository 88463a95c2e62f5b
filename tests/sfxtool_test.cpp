#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "support/file_readers.h"
#include "support/test_support.h"

namespace {
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

std::string q(const std::string& path) { return "'" + path + "'"; }
}  // namespace

TEST(SfxtoolRun, PortLogOfAStartUpInAnEmptyDirectory) {
    ScratchDir dir, out;
    ASSERT_EQ(runSfxtool("run --dir " + q(dir.path()) + " --port-log " + q(out.file("ports.log"))), 0);
    std::vector<std::string> log = linesOf(out.read("ports.log"));
    std::vector<std::string> expected;
    const int mixer[9][3] = {{0x00, 0x00, 24}, {0x26, 0xFF, 6}, {0x34, 0xF0, 6}, {0x35, 0xF0, 6}, {0x22, 0xFF, 6},
                             {0x3D, 0x60, 6},  {0x3E, 0x60, 6}, {0x3C, 0x18, 6}, {0x30, 0xF8, 6}};
    char line[32];
    for (const auto& m : mixer) {
        std::snprintf(line, sizeof line, "out 224 %02X", m[0]);
        expected.push_back(line);
        for (int i = 0; i < m[2]; ++i) expected.push_back("in 388");
        std::snprintf(line, sizeof line, "out 225 %02X", m[1]);
        expected.push_back(line);
    }
    const int play[15][2] = {{0xB0, 0x00}, {0x20, 0x80}, {0x23, 0xC0}, {0x40, 0x00}, {0x43, 0x00},
                             {0x60, 0xB7}, {0x63, 0x49}, {0x80, 0x78}, {0x83, 0x64}, {0xA0, 0x00},
                             {0xBD, 0xC0}, {0xC0, 0x01}, {0xE0, 0x00}, {0xE3, 0x00}, {0xB0, 0x37}};
    for (const auto& w : play) {
        std::snprintf(line, sizeof line, "out 388 %02X", w[0]);
        expected.push_back(line);
        for (int i = 0; i < 6; ++i) expected.push_back("in 388");
        std::snprintf(line, sizeof line, "out 389 %02X", w[1]);
        expected.push_back(line);
        for (int i = 0; i < 35; ++i) expected.push_back("in 388");
    }
    EXPECT_EQ(log, expected);
}

TEST(SfxtoolRun, WordsFormTheCommandTail) {
    ScratchDir dir, out;
    std::vector<std::string> lines(26, kZeroLine);
    lines[0] = "&H00&H80&HC0&H00&H00&HB7&H49&H78&H64&H00&HC0&H01&H00&H00&H37&H5";
    dir.write("my boom.sfx", bankText(lines));
    ASSERT_EQ(runSfxtool("run --dir " + q(dir.path()) + " --port-log " + q(out.file("p")) + " -- my boom"), 0);
    EXPECT_NE(out.read("p").find("out 388 B5"), std::string::npos);
}

TEST(SfxtoolRun, ScriptErrorsNameTheLine) {
    ScratchDir dir;
    dir.write("s.txt", "# a comment\nclick 10 10\njump 3\n");
    std::string err;
    EXPECT_EQ(runSfxtool("run --dir " + q(dir.path()) + " --script " + q(dir.file("s.txt")), nullptr, &err), 2);
    EXPECT_NE(err.find("line 3"), std::string::npos) << err;
    dir.write("t.txt", "click 700 10\n");
    EXPECT_EQ(runSfxtool("run --dir " + q(dir.path()) + " --script " + q(dir.file("t.txt")), nullptr, &err), 2);
    EXPECT_NE(err.find("line 1"), std::string::npos) << err;
}

TEST(SfxtoolRun, NoOutputReplacesTheScript) {
    ScratchDir dir;
    const std::string script = dir.file("s.txt");
    const std::string text = "click 10 10\nshot " + dir.file("ok.png") + "\n";
    struct Case {
        std::string options, scriptText;
    } cases[] = {
        {"--port-log " + q(script), text},
        {"--screenshot " + q(script), text},
        {"", "click 10 10\nshot " + script + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options + " / " + c.scriptText);
        dir.write("s.txt", c.scriptText);
        std::string err;
        EXPECT_EQ(runSfxtool("run --dir " + q(dir.path()) + " --script " + q(script) + " " + c.options, nullptr, &err),
                  1);
        EXPECT_NE(err.find(script + ": it is the input file"), std::string::npos) << err;
        EXPECT_EQ(dir.read("s.txt"), c.scriptText);
    }
}

TEST(SfxtoolRun, NoMouseAndEscStatus) {
    ScratchDir dir;
    std::string err;
    EXPECT_EQ(runSfxtool("run --no-mouse --dir " + q(dir.path()), nullptr, &err), 1);
    EXPECT_EQ(err, "No mouse detected!\nSorry, this program requires a mouse.\n");
    dir.write("esc.txt", "key Esc\n");
    EXPECT_EQ(runSfxtool("run --dir " + q(dir.path()) + " --script " + q(dir.file("esc.txt"))), 0);
}

TEST(SfxtoolInspect, RegsAndShow) {
    ScratchDir dir;
    std::vector<std::string> lines(26, kZeroLine);
    lines[0] = kDefaultLine0;
    lines[1] = "&H00&H80&HC0&H00&H00&HB7&H49&H78&H64&H00&HC0&H01&H00&H00&H37&HC";  // channel 12
    dir.write("b.sfx", bankText(lines));
    std::string out;
    ASSERT_EQ(runSfxtool("regs " + q(dir.file("b.sfx")) + " 0", &out), 0);
    EXPECT_EQ(
        out,
        "B0 00\n20 80\n23 C0\n40 00\n43 00\n60 B7\n63 49\n80 78\n83 64\nA0 00\nBD C0\nC0 01\nE0 00\nE3 00\nB0 37\n");
    ASSERT_EQ(runSfxtool("regs " + q(dir.file("b.sfx")), &out), 0);
    std::vector<std::string> all = linesOf(out);
    EXPECT_EQ(all.size(), 26u + 25u * 15u);  // effect 1 plays nothing: channel 12
    EXPECT_EQ(all[0], "effect 0");
    EXPECT_EQ(all[16], "effect 1");
    EXPECT_EQ(all[17], "effect 2");

    ASSERT_EQ(runSfxtool("show " + q(dir.file("b.sfx")) + " --json", &out), 0);
    nlohmann::json j = nlohmann::json::parse(out);
    ASSERT_EQ(j.size(), 26u);
    EXPECT_EQ(j[0]["modAttack"], 11);
    EXPECT_EQ(j[0]["frequencyNumber"], 768);
    EXPECT_EQ(j[1]["channel"], 12);
    EXPECT_EQ(j[0].size(), 23u);
    ASSERT_EQ(runSfxtool("show " + q(dir.file("b.sfx")), &out), 0);
    std::vector<std::string> table = linesOf(out);
    ASSERT_EQ(table.size(), 27u);
    EXPECT_NE(table[0].find("modTremolo"), std::string::npos);
    EXPECT_NE(table[0].find("carWaveForm"), std::string::npos);
    for (const auto& l : table) EXPECT_EQ(l.size(), table[0].size());  // aligned columns
}

TEST(SfxtoolInspect, ErrorsAndUsage) {
    ScratchDir dir;
    std::string out, err;
    EXPECT_EQ(runSfxtool("show " + q(dir.file("none.sfx")), &out, &err), 1);
    EXPECT_EQ(err, "sfxtool: cannot read " + dir.file("none.sfx") + ": no such file\n");
    dir.write("short.sfx", bankText({kZeroLine}));
    EXPECT_EQ(runSfxtool("regs " + q(dir.file("short.sfx")), &out, &err), 1);
    EXPECT_NE(err.find("1 of the 26 lines"), std::string::npos);
    EXPECT_EQ(runSfxtool("regs " + q(dir.path()), &out, &err), 1);
    EXPECT_NE(err.find("is a directory"), std::string::npos) << err;
    EXPECT_EQ(runSfxtool("regs " + q(dir.file("short.sfx")) + " 26", &out, &err), 2);
    // An empty N is a wrong number, not N left out (which means every effect).
    dir.write("zero.sfx", bankText(std::vector<std::string>(26, kZeroLine)));
    for (const char* c : {"regs", "check", "info"}) {
        EXPECT_EQ(runSfxtool(std::string(c) + " " + q(dir.file("zero.sfx")) + " ''", &out, &err), 2) << c;
        EXPECT_EQ(out, "") << c;
        EXPECT_NE(err.find("the effect number must be 0 to 25, not ''"), std::string::npos) << c << err;
    }
    EXPECT_EQ(runSfxtool("show", &out, &err), 2);
    EXPECT_NE(err.find("BANK"), std::string::npos);
    // A name that starts with - is named as no option, not reported missing.
    struct {
        std::string args, said;
    } dashes[] = {
        {"show -boom.sfx", "sfxtool show: '-boom.sfx' is not an option"},
        {"wav " + q(dir.file("zero.sfx")) + " 1 -o.wav", "sfxtool wav: '-o.wav' is not an option"},
        {"sbi export -b.sfx 1 o.sbi", "sfxtool sbi export: '-b.sfx' is not an option"},
    };
    for (const auto& c : dashes) {
        EXPECT_EQ(runSfxtool(c.args, &out, &err), 2) << c.args;
        EXPECT_EQ(err.rfind(c.said, 0), 0u) << err;
        EXPECT_NE(err.find("Usage:"), std::string::npos) << err;
    }
    EXPECT_EQ(runSfxtool("frobnicate", &out, &err), 2);
    EXPECT_EQ(runSfxtool("--help", &out, &err), 0);
    EXPECT_NE(out.find("regs"), std::string::npos);
    for (const char* c : {"run", "regs", "show", "check", "info"}) {
        EXPECT_EQ(runSfxtool(std::string(c) + " --help", &out, &err), 0) << c;
        EXPECT_NE(out.find("Usage"), std::string::npos) << c << out;
    }
    // Output that cannot be written is a failure, not a success.
    for (const std::string& c : {"show " + q(dir.file("zero.sfx")), "regs " + q(dir.file("zero.sfx")) + " 0",
                                 std::string("generate --list"), std::string("show --help")}) {
        EXPECT_EQ(runSfxtool(c + " > /dev/full", &out, &err), 1) << c;
        EXPECT_EQ(err, "sfxtool: cannot write the output: No space left on device\n") << c;
    }
}

// A word where a command belongs that names none: said so, with the
// commands there are, and the usage of the place it stands in.
TEST(SfxtoolInspect, AWordThatIsNoCommandIsNamed) {
    const std::string commands =
        "run, regs, show, check, info, wav, dro, vgm, sbi, header, asm, generate, mutate, random, match, play, plot, "
        "sheet, list, import and export";
    struct Case {
        std::string args, said, usage;
    } cases[] = {
        {"nosuch", "sfxtool: 'nosuch' is not a command; the commands are " + commands,
         "Usage: sfxtool [OPTIONS] SUBCOMMAND"},
        {"sbi nosuch", "sfxtool sbi: 'nosuch' is not a command; the commands are export and import",
         "Usage: sfxtool sbi [OPTIONS] SUBCOMMAND"},
        // No command at all, or an option where the command belongs.
        {"", "sfxtool: a command is needed: " + commands, "Usage: sfxtool [OPTIONS] SUBCOMMAND"},
        {"--nosuch", "sfxtool: '--nosuch' is not an option here; give a command first: " + commands,
         "Usage: sfxtool [OPTIONS] SUBCOMMAND"},
        {"sbi", "sfxtool sbi: a command is needed: export and import", "Usage: sfxtool sbi [OPTIONS] SUBCOMMAND"},
        // A missing argument names the whole command in its usage.
        {"sbi export", "sfxtool: BANK is required", "Usage: sfxtool sbi export [OPTIONS] BANK N OUT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        std::string out, err;
        EXPECT_EQ(runSfxtool(c.args, &out, &err), 2);
        EXPECT_EQ(out, "");
        EXPECT_EQ(linesOf(err).at(0), c.said);
        EXPECT_NE(err.find(c.usage), std::string::npos) << err;
    }
    // Words after a command are its own, whatever they look like.
    ScratchDir dir;
    dir.write("b.sfx", bankText(std::vector<std::string>(26, kDefaultLine0)));
    EXPECT_EQ(runSfxtool("regs " + q(dir.file("b.sfx")) + " 3"), 0);
}

TEST(SfxtoolRun, OutputsAreWholeFilesOrNone) {
    ScratchDir dir, out;
    std::string err;
    EXPECT_EQ(runSfxtool("run --dir " + q(dir.path()) + " --port-log " + q(out.file("no/such/dir/p.log")) +
                             " --screenshot " + q(out.file("s.png")),
                         nullptr, &err),
              1);
    EXPECT_NE(err.find("cannot write " + out.file("no/such/dir/p.log") + ": no such directory"), std::string::npos)
        << err;
    // The screenshot is still written, whole, and nothing else is left behind.
    std::vector<uint8_t> pixels(640 * 480);
    std::string why;
    EXPECT_TRUE(readScreenshotPng(out.file("s.png"), pixels.data(), &why)) << why;
    std::string listing;
    runSfxtool("run --dir " + q(dir.path()) + " --port-log " + q(out.file("p.log")));
    FILE* ls = popen(("ls -A " + q(out.path())).c_str(), "r");
    char name[256];
    while (ls && fgets(name, sizeof name, ls)) listing += name;
    if (ls) pclose(ls);
    EXPECT_EQ(listing, "p.log\ns.png\n");
    // An empty name is a file that cannot be written, not one left out.
    for (const char* option : {"--port-log ''", "--screenshot ''"}) {
        EXPECT_EQ(runSfxtool("run --dir " + q(dir.path()) + " " + option, nullptr, &err), 1) << option;
        EXPECT_NE(err.find("cannot write : no such file"), std::string::npos) << option << err;
    }
}

TEST(SfxtoolRun, AScriptThatCannotBeReadFailsAndSaysWhy) {
    ScratchDir dir, out;
    mkdir(dir.file("scripts").c_str(), 0755);
    struct Case {
        std::string script;
        std::string message;
    } cases[] = {
        {dir.file("scripts"), "cannot read the script " + dir.file("scripts") + ": is a directory\n"},
        {dir.file("missing.txt"),
         "cannot read the script " + dir.file("missing.txt") + ": No such file or directory\n"},
        {"", "cannot read the script : No such file or directory\n"},
    };
    for (const auto& c : cases) {
        std::string err;
        EXPECT_EQ(runSfxtool(
                      "run --dir " + q(dir.path()) + " --script " + q(c.script) + " --port-log " + q(out.file("p.log")),
                      nullptr, &err),
                  1)
            << c.script;
        EXPECT_EQ(err, "sfxtool run: " + c.message);
        EXPECT_FALSE(out.exists("p.log")) << "the run went ahead";
    }
    // A script from a pipe is read as a file is; so is an empty one from a
    // device.
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    std::thread writer([&] {
        std::ofstream fifo(dir.file("fifo"));
        fifo << "click 220 155\nshot " << out.file("s.png") << "\n";
    });
    std::string err;
    EXPECT_EQ(runSfxtool("run --dir " + q(dir.path()) + " --port-log " + q(out.file("p.log")) + " --script " +
                             q(dir.file("fifo")),
                         nullptr, &err),
              0)
        << err;
    writer.join();
    EXPECT_TRUE(out.exists("s.png"));
    EXPECT_NE(out.read("p.log").find("out 389 37"), std::string::npos);
    EXPECT_EQ(runSfxtool("run --dir " + q(dir.path()) + " --script - < /dev/null", nullptr, &err), 0) << err;
}

TEST(SfxtoolRun, AShotThatCannotBeWrittenEndsTheRunWithStatusOne) {
    ScratchDir dir, out;
    dir.write("s.txt", "shot " + out.file("no/such/dir/a.png") + "\nclick 220 155\nshot " + out.file("b.png") + "\n");
    std::string err;
    EXPECT_EQ(runSfxtool("run --dir " + q(dir.path()) + " --script " + q(dir.file("s.txt")) + " --port-log " +
                             q(out.file("p.log")) + " --screenshot " + q(out.file("end.png")),
                         nullptr, &err),
              1);
    EXPECT_NE(err.find("cannot write " + out.file("no/such/dir/a.png")), std::string::npos) << err;
    // The run went on to its end, and every other output is there.
    EXPECT_TRUE(out.exists("b.png"));
    EXPECT_TRUE(out.exists("end.png"));
    EXPECT_NE(out.read("p.log").find("out 389 37"), std::string::npos);
}

TEST(SfxtoolRun, AScriptErrorQuotesAShortPrefixWithControlCharactersShown) {
    ScratchDir dir;
    struct Case {
        std::string line;
        std::string message;
    } cases[] = {
        {"jump 3", "line 1: unknown action 'jump'"},
        {"\x1b[2J\x1b]0;owned\x07", "line 1: unknown action '\\x1B[2J\\x1B]0;owned\\x07'"},
        {std::string(10 << 20, 'x'), "line 1: unknown action '" + std::string(24, 'x') + "...'"},
        {"key Enter \x1b[31m", "line 1: unknown key '\\x1B[31m'"},
        {"click 1 1 \xc3\xa9", "line 1: click takes left or right, not '\\xC3\\xA9'"},
        {"press " + std::string(100, '\x01'), "line 1: press takes left, right, middle or both, not '" +
                                                  [] {
                                                      std::string s;
                                                      for (int i = 0; i < 24; ++i) s += "\\x01";
                                                      return s;
                                                  }() +
                                                  "...'"},
    };
    for (const auto& c : cases) {
        dir.write("s.txt", "wait 1\n" + c.line + "\n");
        std::string err;
        EXPECT_EQ(runSfxtool("run --dir " + q(dir.path()) + " --script " + q(dir.file("s.txt")), nullptr, &err), 2);
        std::string expected = c.message;
        expected.replace(5, 1, "2");  // the second line of the script
        EXPECT_EQ(err, "sfxtool run: " + dir.file("s.txt") + ": " + expected + "\n");
    }
}
