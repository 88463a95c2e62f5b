// What a user or a file can see, recorded once and compared byte for byte:
// for every scripted session in tests/golden/sessions the port log, the
// screenshots and the files the editor left behind, and for a table of
// sfxtool commands their output, messages, exit status and files.
//
// Each case keeps its record in a folder of its own under
// tests/golden/expected (sessions/NAME, sfxtool/COMMAND LINE), in forms a
// review can read (tests/support/golden_record.h):
//   run.txt    the exit status, stdout and stderr with their line breaks,
//              and every file the run left, stored, "as set up" (the bytes
//              the case started with) or, when large, by size and hash;
//   ports.txt  the port log of a session, runs of equal lines folded;
//   *.png      the screens of a session, compared by what they show;
//   DIR/, O/   the files a session left in its directory, the files an
//              sfxtool command wrote, as they are.
// A case that differs writes what it made instead to golden-actual/ in the
// directory the test runs in, in the same form. After a change that is
// meant to alter the records, remake them with
//     SFXED_GOLDEN_RECORD=1 build/golden_test
// and say in the commit what changed and why.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/golden_record.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

const std::string kGolden = std::string(SFXED_SOURCE_DIR) + "/tests/golden";
const std::string kExpected = kGolden + "/expected";
// Where a case that differs writes what it made, in the directory the test
// runs in.
const std::string kActual = "golden-actual";

bool recording() {
    const char* v = std::getenv("SFXED_GOLDEN_RECORD");
    return v != nullptr && *v != '\0' && *v != '0';
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> sortedNames(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code error;
    for (auto it = fs::directory_iterator(dir, error); !error && it != fs::end(it); it.increment(error))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    if (from.empty()) return text;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The port log with runs of equal lines folded: "in 388 *35".
std::string foldedPortLog(const std::string& log) {
    std::string out, previous;
    int run = 0;
    auto flush = [&] {
        if (run == 0) return;
        out += previous;
        if (run > 1) out += " *" + std::to_string(run);
        out += "\n";
    };
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (line == previous) {
            ++run;
            continue;
        }
        flush();
        previous = line;
        run = 1;
    }
    flush();
    return out;
}

struct CommandRun {
    int status;
    std::string out, err;
};

// Runs a shell command line in dir, with stdout and stderr kept apart.
CommandRun runIn(const std::string& dir, const std::string& command) {
    std::string errFile = dir + "/.stderr";
    std::string cmd = "cd '" + dir + "' && timeout -k 5 120 " + command + " 2>'" + errFile + "'";
    CommandRun r{-1, "", ""};
    FILE* p = popen(cmd.c_str(), "r");
    std::array<char, 4096> buf;
    size_t n;
    while (p && (n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    int status = p ? pclose(p) : -1;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = readFile(errFile);
    std::remove(errFile.c_str());
    return r;
}

// The files a case starts with, by name.
using Files = std::map<std::string, std::string>;

void writeAll(const ScratchDir& dir, const Files& files) {
    for (const auto& [name, data] : files) dir.write(name, data);
}

// The directories the sessions start in.
Files setUp(const std::string& setup) {
    const std::string banks = kGolden + "/banks/";
    std::string varied = readFile(banks + "VARIED.SFX");
    if (setup == "empty") return {};
    if (setup == "banks")
        return {{"VARIED.SFX", varied},
                {"ODD.SFX", readFile(banks + "ODD.SFX")},
                {"BROKEN.SFX", readFile(banks + "BROKEN.SFX")},
                {"long name.sfx", varied},
                {"lower.sfx", readFile(banks + "ODD.SFX")},
                {"readme.txt", "not a bank\n"}};
    if (setup == "many") {
        Files files;
        for (int i = 0; i < 40; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "F%02d.SFX", i);
            // Each bank starts with a different effect 0, so that the one
            // picked shows.
            std::string bank = varied;
            bank[7] = "0123456789ABCDEF"[i % 16];
            files[name] = bank;
        }
        return files;
    }
    ADD_FAILURE() << "unknown setup " << setup;
    return {};
}

// Adds every file under dir to the record as prefix + its path, and lists
// it in *listing: a file the case started with and that is still as it was
// by " as set up", one kept by its size and hash by those, any other by its
// name alone (it is in the record).
void addFiles(const std::string& dir, const std::string& prefix, const Files& setUpFiles, GoldenRecord* record,
              std::string* listing) {
    for (const auto& [path, data] : readRecord(dir)) {
        auto original = setUpFiles.find(path);
        std::string name = prefix + path;
        if (original != setUpFiles.end() && original->second == data) {
            *listing += name + ": as set up\n";
        } else if (!storedAsItself(path, data)) {
            *listing += name + ": " + sizeAndHash(data) + "\n";
        } else {
            if (record->count(name)) ADD_FAILURE() << name << " is made twice";
            (*record)[name] = data;
            *listing += name + "\n";
        }
    }
}

// The run's own text: its exit status, its output and messages, its files.
std::string runText(const CommandRun& r, const std::string& out, const std::string& err, const std::string& files) {
    return "status " + std::to_string(r.status) + "\n" + streamSection("stdout", out) + streamSection("stderr", err) +
           "--- files\n" + files;
}

// Checks a case's record against tests/golden/expected/FOLDER, or, when
// recording, makes that folder hold it. A record that differs is written to
// golden-actual/FOLDER as well, in the same form, for diff -r.
void compareOrRecord(const std::string& folder, const GoldenRecord& actual) {
    const std::string expectedFolder = kExpected + "/" + folder;
    const std::string actualFolder = kActual + "/" + folder;
    std::error_code ignored;
    fs::remove_all(actualFolder, ignored);
    std::string error;
    if (recording()) {
        EXPECT_TRUE(writeRecord(expectedFolder, actual, &error)) << error;
        return;
    }
    GoldenRecord expected = readRecord(expectedFolder);
    ASSERT_FALSE(expected.empty()) << expectedFolder << " is missing: record it with SFXED_GOLDEN_RECORD=1 "
                                   << "build/golden_test";
    std::vector<std::string> differences = recordDifferences(expected, actual);
    if (differences.empty()) return;
    // A screen that shows what was recorded is written in the recorded
    // bytes, so that diff -r names only what changed.
    GoldenRecord shown = actual;
    for (auto& [name, data] : shown)
        if (expected.count(name) && pictureDifference(expected[name], data).empty()) data = expected[name];
    ASSERT_TRUE(writeRecord(actualFolder, shown, &error)) << error;
    std::string list;
    for (const auto& d : differences) list += "\n  " + d;
    ADD_FAILURE() << folder << " is not as recorded:" << list << "\nWhat it made is in "
                  << fs::absolute(actualFolder).string() << "; compare with\n  diff -r " << expectedFolder << " "
                  << fs::absolute(actualFolder).string();
}

struct Session {
    std::string setup = "empty";
    std::string tail;
    bool script = true;
    bool mouse = true;
    std::string text;  // the script, each bare "shot" given a file name
};

Session readSession(const std::string& path) {
    Session s;
    std::istringstream in(readFile(path));
    int shots = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("# setup: ", 0) == 0)
            s.setup = line.substr(9);
        else if (line.rfind("# tail: ", 0) == 0)
            s.tail = line.substr(8);
        else if (line == "# noscript")
            s.script = false;
        else if (line == "# nomouse")
            s.mouse = false;
        if (line == "shot") line = "shot shot" + std::to_string(++shots) + ".png";
        s.text += line + "\n";
    }
    return s;
}

// What one session shows: its status, messages and folded port log, its
// screenshots and every file it left in its directory (DIR/).
GoldenRecord recordSession(const Session& s) {
    ScratchDir dir, out;
    Files setUpFiles = setUp(s.setup);
    writeAll(dir, setUpFiles);
    std::string command =
        std::string(SFXTOOL_PATH) + " run --dir '" + dir.path() + "' --port-log ports.log" + " --screenshot final.png";
    if (s.script) {
        out.write("script.txt", s.text);
        command += " --script script.txt";
    }
    if (!s.mouse) command += " --no-mouse";
    if (!s.tail.empty()) command += " -- '" + s.tail + "'";
    CommandRun r = runIn(out.path(), command);
    GoldenRecord record;
    record["ports.txt"] = foldedPortLog(out.read("ports.log"));
    std::remove(out.file("ports.log").c_str());
    std::remove(out.file("script.txt").c_str());
    std::string files;
    addFiles(out.path(), "", {}, &record, &files);
    addFiles(dir.path(), "DIR/", setUpFiles, &record, &files);
    if (record.count("run.txt")) ADD_FAILURE() << "the session made a file named run.txt";
    record["run.txt"] = runText(r, replaceAll(r.out, dir.path(), "DIR"), replaceAll(r.err, dir.path(), "DIR"), files);
    return record;
}

std::vector<std::string> sessionNames() {
    std::vector<std::string> names;
    for (const auto& n : sortedNames(kGolden + "/sessions"))
        if (n.size() > 4 && n.substr(n.size() - 4) == ".txt") names.push_back(n.substr(0, n.size() - 4));
    return names;
}

class GoldenSession : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenSession, ShowsWhatItShowedWhenRecorded) {
    Session s = readSession(kGolden + "/sessions/" + GetParam() + ".txt");
    compareOrRecord("sessions/" + GetParam(), recordSession(s));
}

INSTANTIATE_TEST_SUITE_P(Sessions, GoldenSession, ::testing::ValuesIn(sessionNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// sfxtool on a few banks: B is the directory of the banks, O the output
// directory, empty but for copy.SFX and what the command line makes there.
// Each line keeps its record in a folder named after it.
const char* const kSfxtoolCommands[] = {
    "regs B/VARIED.SFX",
    "regs B/VARIED.SFX 3",
    "regs B/ODD.SFX",
    "regs B/BROKEN.SFX",
    "regs B/NOSUCH.SFX",
    "regs B/VARIED.SFX 26",
    "show B/VARIED.SFX",
    "show --json B/ODD.SFX",
    "show B/ODD.SFX",
    "wav B/VARIED.SFX 0 O/a.wav",
    "wav B/VARIED.SFX 5 O/b.wav --seconds 0.5 --rate 22050 --emulator mame",
    "wav B/VARIED.SFX 6 O/c.wav --seconds 0.3 --emulator woody",
    "wav B/VARIED.SFX all O/all",
    "wav B/ODD.SFX all O/odd",
    "wav B/ODD.SFX 3 O/silent.wav",
    "dro B/VARIED.SFX 2 O/a.dro",
    "dro B/VARIED.SFX 2 O/b.dro --seconds 1",
    "dro B/ODD.SFX 3 O/c.dro",
    "vgm B/VARIED.SFX 7 O/a.vgm",
    "vgm B/ODD.SFX 1 O/b.vgm --seconds 0.25",
    "sbi export B/VARIED.SFX 4 O/a.sbi",
    "sbi export B/ODD.SFX 8 O/b.sbi --name 'top values'",
    "sbi import O/a.sbi O/copy.SFX 9",
    "export B/VARIED.SFX O/a.wopl",
    "export B/ODD.SFX O/b.ibk",
    "export B/VARIED.SFX O/c.op2",
    "export B/VARIED.SFX O/d.sbi",
    "list B/VARIED.SFX",
    "import B/VARIED.SFX O/copy.SFX 3",
    "header B/VARIED.SFX O/a.h",
    "header B/ODD.SFX O/b.h --name odd_bank",
    "header B/VARIED.SFX O/c.h --name 9lives",
    "asm B/VARIED.SFX O/a.inc",
    "asm B/ODD.SFX O/b.inc --as-played --name odd_bank",
    "nosuch",
};

// The folder of a command line's record: its words joined by "_", "/"
// written "-" and every other character that a file name had better not
// hold dropped ("sbi_export_B-ODD.SFX_8_O-b.sbi_--name_top_values"); a long
// line is cut and told apart by its hash.
std::string caseFolder(const std::string& line) {
    std::string name;
    for (unsigned char c : line) {
        if (std::isalnum(c) || c == '.' || c == '-' || c == '_' || c == '+' || c == '=' || c == ',')
            name += static_cast<char>(c);
        else if (c == '/')
            name += '-';
        else if (c == ' ' && !name.empty() && name.back() != '_')
            name += '_';
    }
    while (!name.empty() && (name.back() == '_' || name.back() == '-')) name.pop_back();
    while (!name.empty() && (name.front() == '.' || name.front() == '-')) name.erase(0, 1);
    if (name.empty()) name = "no_arguments";
    constexpr size_t kLongest = 100;
    if (name.size() > kLongest) {
        std::string hash = sizeAndHash(line);
        name = name.substr(0, kLongest - 17) + "_" + hash.substr(hash.size() - 16);
    }
    return name;
}

// A GoogleTest name for a command line's case: its folder, letters, digits
// and "_" only.
std::string caseTestName(const std::string& line) {
    std::string name = caseFolder(line);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

class GoldenSfxtool : public ::testing::TestWithParam<const char*> {};

TEST_P(GoldenSfxtool, GivesWhatItGaveWhenRecorded) {
    const std::string line = GetParam();
    ScratchDir b, o;
    std::string banks = kGolden + "/banks/";
    for (const char* name : {"VARIED.SFX", "ODD.SFX", "BROKEN.SFX"}) b.write(name, readFile(banks + name));
    const Files setUpFiles = {{"copy.SFX", readFile(banks + "VARIED.SFX")}};
    writeAll(o, setUpFiles);
    // The words that start with B/ or O/ name files in those directories.
    std::string args;
    std::istringstream words(line);
    for (std::string w; words >> w;) {
        if (w.rfind("B/", 0) == 0)
            w = b.path() + w.substr(1);
        else if (w.rfind("O/", 0) == 0)
            w = o.path() + w.substr(1);
        args += (args.empty() ? "" : " ") + w;
    }
    CommandRun r = runIn(o.path(), std::string(SFXTOOL_PATH) + " " + args);
    auto clean = [&](const std::string& text) {
        // The program's own path shows in its usage; the clone may lie anywhere.
        std::string t = replaceAll(text, SFXTOOL_PATH, "sfxtool");
        return replaceAll(replaceAll(t, b.path(), "B"), o.path(), "O");
    };
    GoldenRecord record;
    std::string files;
    addFiles(o.path(), "O/", setUpFiles, &record, &files);
    record["run.txt"] = "$ sfxtool " + line + "\n" + runText(r, clean(r.out), clean(r.err), files);
    compareOrRecord("sfxtool/" + caseFolder(line), record);
}

INSTANTIATE_TEST_SUITE_P(Commands, GoldenSfxtool, ::testing::ValuesIn(kSfxtoolCommands),
                         [](const ::testing::TestParamInfo<const char*>& info) { return caseTestName(info.param); });

TEST(GoldenSfxtool, EveryCommandLineHasAFolderOfItsOwn) {
    std::map<std::string, std::string> lines;
    for (const char* line : kSfxtoolCommands) {
        auto [it, added] = lines.emplace(caseFolder(line), line);
        EXPECT_TRUE(added) << "\"" << line << "\" and \"" << it->second << "\" would share the folder " << it->first;
    }
}

// The folders of tests/golden/expected are those of the cases there are:
// a session or a command line taken away leaves no record behind (one made
// again takes it away), and a record in another form is not overlooked.
TEST(GoldenRecords, BelongToTheCasesThereAre) {
    std::map<std::string, std::set<std::string>> cases;
    for (const auto& name : sessionNames()) cases["sessions"].insert(name);
    for (const char* line : kSfxtoolCommands) cases["sfxtool"].insert(caseFolder(line));
    std::vector<std::string> strays;
    for (const auto& top : sortedNames(kExpected)) {
        if (cases.count(top) == 0 || !fs::is_directory(kExpected + "/" + top)) {
            strays.push_back(top);
            continue;
        }
        for (const auto& name : sortedNames(kExpected + "/" + top))
            if (cases[top].count(name) == 0) strays.push_back(top + "/" + name);
    }
    if (recording()) {
        for (const auto& stray : strays) fs::remove_all(kExpected + "/" + stray);
        return;
    }
    std::string list;
    for (const auto& stray : strays) list += "\n  " + kExpected + "/" + stray;
    EXPECT_TRUE(strays.empty()) << "records of no case (SFXED_GOLDEN_RECORD=1 build/golden_test removes them):" << list;
}

}  // namespace
