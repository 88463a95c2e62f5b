#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
    // Output that cannot be written is a failure, not a success, said in
    // one form whatever the command and however much it prints: the disk
    // full, standard output closed or open only for reading. (Before, the
    // larger outputs said "a write failed", the others the C library's
    // words.)
    for (const std::string& c :
         {"show " + q(dir.file("zero.sfx")), "show " + q(dir.file("zero.sfx")) + " --json",
          "check " + q(dir.file("zero.sfx")) + " --json", "regs " + q(dir.file("zero.sfx")) + " 0",
          std::string("generate --list"), std::string("show --help"), std::string("--help-all")}) {
        for (const auto& [to, reason] : {std::pair<std::string, std::string>{"> /dev/full", "the disk is full"},
                                         {">&-", "standard output is closed"},
                                         {"1< /dev/null", "standard output is not open for writing"}}) {
            EXPECT_EQ(runSfxtool(c + " " + to, &out, &err), 1) << c << " " << to;
            EXPECT_EQ(err, "sfxtool: cannot write the output: " + reason + "\n") << c << " " << to;
        }
    }
}

// Every message is one line: a name that holds a line end or an escape is
// shown with \xNN in their place. (Before, the name was printed as it is,
// and the message went over two lines.)
TEST(SfxtoolInspect, ANameWithControlCharactersIsShownInOneLine) {
    ScratchDir dir;
    const std::string name = dir.file("two\nlines\x1b[31m.sfx");
    const std::string shown = dir.file("two\\x0Alines\\x1B[31m.sfx");
    dir.write("B.SFX", bankText(std::vector<std::string>(26, kDefaultLine0)));
    const std::string inNoDir = dir.file("none/two\nlines\x1b[31m.wav");
    const std::string inNoDirShown = dir.file("none/two\\x0Alines\\x1B[31m.wav");
    struct Case {
        std::string command, message;
    } cases[] = {
        {"show " + q(name), "sfxtool: cannot read " + shown + ": no such file"},
        {"wav " + q(dir.file("B.SFX")) + " 1 " + q(inNoDir),
         "sfxtool: cannot write " + inNoDirShown + ": no such directory"},
        {"run --dir " + q(name), "sfxtool run: " + shown + " is not a directory"},
        {"run --dir " + q(dir.path()) + " --script " + q(name),
         "sfxtool run: cannot read the script " + shown + ": no such file"},
        {"match " + q(name) + " " + q(dir.file("B.SFX")) + " 1",
         "sfxtool match: cannot read " + shown + ": no such file"},
        {"mutate " + q(dir.file("B.SFX")) + " 1 --lock " + q("a\nb"),
         "sfxtool mutate: --lock: no field is called 'a\\x0Ab' (the names are those of sfxtool show, or pitch)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        std::string err;
        EXPECT_NE(runSfxtool(c.command, nullptr, &err), 0);
        EXPECT_EQ(err, c.message + "\n");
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
        {dir.file("missing.txt"), "cannot read the script " + dir.file("missing.txt") + ": no such file\n"},
        {"", "cannot read the script : no such file\n"},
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

namespace {
// The largest resident size, in KiB, of what the shell command ran: in a
// child of its own, whose children are only the command's.
long peakKibOf(const std::string& command, int* status) {
    ChildOutcome got = inChild([&] {
        int s = std::system(command.c_str());
        rusage use{};
        getrusage(RUSAGE_CHILDREN, &use);
        return std::to_string(WIFEXITED(s) ? WEXITSTATUS(s) : -1) + " " + std::to_string(use.ru_maxrss);
    });
    std::istringstream in(got.text);
    long kib = -1;
    *status = -1;
    in >> *status >> kib;
    return kib;
}
}  // namespace

// A script that never ends a line (a device such as /dev/zero, a file or a
// pipe of one line of 100 MB) is refused as soon as its first line passes
// the limit, said in the message, in little memory; and nothing of the
// script is ever copied to a file. (Before, a script that is no plain file
// was first copied whole into $TMPDIR: /dev/zero filled the disk, and a
// line of 50 MB took 352 MB.)
TEST(SfxtoolRun, AScriptLineThatNeverEndsIsRefusedAtOnceAndInLittleMemory) {
    ScratchDir dir, tmp;
    ASSERT_EQ(truncate(dir.file("long.txt").c_str(), 0), -1);  // not there yet
    dir.write("long.txt", "");
    ASSERT_EQ(truncate(dir.file("long.txt").c_str(), 100000000), 0);  // 100 MB of NUL, no line end
    // (A file size limit keeps a copy from filling the disk.)
    const std::string run =
        "TMPDIR=" + q(tmp.path()) + " timeout -k 5 60 " + SFXTOOL_PATH + " run --dir " + q(dir.path()) + " --script ";
    const std::string message = ": line 1: longer than the 65536 bytes a line may hold\n";
    struct Case {
        std::string command, shown;
    } cases[] = {
        {run + "/dev/zero", "/dev/zero"},
        {run + q(dir.file("long.txt")), dir.file("long.txt")},
        {"head -c 100000000 /dev/zero | tr '\\0' x | " + run + "-", "stdin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        int status;
        const long kib = peakKibOf("ulimit -f 204800; " + c.command + " 2>" + q(tmp.file("err")), &status);
        const std::string err = tmp.read("err");
        unlink(tmp.file("err").c_str());
        EXPECT_EQ(status, 2) << "124 is a run that did not end";
        EXPECT_EQ(err, "sfxtool run: " + c.shown + message);
        EXPECT_LT(kib, 100 * 1024) << "KiB at the most";
        std::printf("%s: %ld KiB at the most\n", c.shown.c_str(), kib);
        EXPECT_EQ(std::system(("test -z \"$(ls -A " + q(tmp.path()) + ")\"").c_str()), 0) << "a file in TMPDIR";
    }
}

// A script from a pipe is played as it comes, line by line: the run acts on
// a line before the next is written, and keeps no copy of it anywhere.
TEST(SfxtoolRun, AScriptFromAPipeIsPlayedAsItComes) {
    ScratchDir dir, tmp;
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    std::thread tool([&] {
        std::system(("TMPDIR=" + q(tmp.path()) + " timeout -k 5 120 " + SFXTOOL_PATH + " run --dir " + q(dir.path()) +
                     " --script - < " + q(dir.file("fifo")) + " 2>" + q(dir.file("err")))
                        .c_str());
    });
    {
        std::ofstream fifo(dir.file("fifo"));
        fifo << "shot " << dir.file("first.png") << std::endl;
        EXPECT_TRUE(waitUntil([&] { return dir.exists("first.png"); }, 60)) << "the first line was not played";
        EXPECT_EQ(std::system(("test -z \"$(ls -A " + q(tmp.path()) + ")\"").c_str()), 0);
        fifo << "click 220 155\nshot " << dir.file("second.png") << std::endl;
    }
    tool.join();
    EXPECT_EQ(dir.read("err"), "");
    EXPECT_TRUE(dir.exists("second.png"));
}

// The outputs of a run name files of their own: a port log and a
// screenshot that are one file (one name, or two names of one file) are
// refused before the run, and a shot that would be one of them is refused
// where it comes. (Before, the screenshot replaced the port log, status 0.)
TEST(SfxtoolRun, OutputsThatAreOneFileAreRefused) {
    ScratchDir dir, out;
    std::string err;
    EXPECT_EQ(runSfxtool("run --dir " + q(dir.path()) + " --port-log " + q(out.file("x")) + " --screenshot " +
                             q(out.file("x")),
                         nullptr, &err),
              1);
    EXPECT_EQ(err, "sfxtool run: cannot write " + out.file("x") + ": it is the port log too; nothing was written\n");
    EXPECT_FALSE(out.exists("x"));
    out.write("old", "kept");
    ASSERT_EQ(link(out.file("old").c_str(), out.file("linked").c_str()), 0);
    EXPECT_EQ(runSfxtool("run --dir " + q(dir.path()) + " --port-log " + q(out.file("old")) + " --screenshot " +
                             q(out.file("linked")),
                         nullptr, &err),
              1);
    EXPECT_EQ(out.read("old"), "kept");
    dir.write("s.txt", "shot " + out.file("p.log") + "\nshot " + out.file("./end.png") + "\n");
    EXPECT_EQ(runSfxtool("run --dir " + q(dir.path()) + " --script " + q(dir.file("s.txt")) + " --port-log " +
                             q(out.file("p.log")) + " --screenshot " + q(out.file("end.png")),
                         nullptr, &err),
              1);
    EXPECT_EQ(err, "sfxtool run: cannot write " + out.file("p.log") +
                       ": it is the port log of this run\nsfxtool run: cannot write " + out.file("./end.png") +
                       ": it is the screenshot of this run\n");
    EXPECT_EQ(out.read("p.log").rfind("out ", 0), 0u) << "the port log";
    std::vector<uint8_t> screen(640 * 480);
    std::string error;
    EXPECT_TRUE(readScreenshotPng(out.file("end.png"), screen.data(), &error)) << error;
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
        {std::string(60000, 'x'), "line 1: unknown action '" + std::string(24, 'x') + "...'"},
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
