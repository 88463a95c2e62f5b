// What a user or a file can see, recorded once and compared byte for byte:
// for every scripted session in tests/golden/sessions the port log, the
// screenshots and the files the editor left behind, and for a table of
// sfxtool commands their output, messages, exit status and files.
//
// The expected outputs live in tests/golden/expected. After a change that
// is meant to alter them, remake them with
//     SFXED_GOLDEN_RECORD=1 build/golden_test
// and say in the commit what changed and why.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

const std::string kGolden = std::string(SFXED_SOURCE_DIR) + "/tests/golden";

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

void writeFile(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary);
    out << data;
}

// FNV-1a, 64 bits: enough to tell two outputs apart.
std::string fingerprint(const std::string& data) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : data) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char text[40];
    std::snprintf(text, sizeof text, "%zu %016llx", data.size(), static_cast<unsigned long long>(h));
    return text;
}

std::vector<std::string> sortedNames(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Every file under dir (one level of subdirectories) with its size and
// fingerprint.
std::string manifest(const std::string& dir, const std::string& prefix = "") {
    std::string out;
    for (const auto& n : sortedNames(dir)) {
        std::string path = dir + "/" + n;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            out += manifest(path, prefix + n + "/");
            continue;
        }
        out += "file " + prefix + n + " " + fingerprint(readFile(path)) + "\n";
    }
    return out;
}

// Escapes what a text line cannot hold.
std::string escaped(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\\')
            out += "\\\\";
        else if (c < 32 || c > 126) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else
            out += static_cast<char>(c);
    }
    return out;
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

// The directories the sessions start in.
void setUp(const std::string& setup, const ScratchDir& dir) {
    const std::string banks = kGolden + "/banks/";
    std::string varied = readFile(banks + "VARIED.SFX");
    if (setup == "empty") return;
    if (setup == "banks") {
        dir.write("VARIED.SFX", varied);
        dir.write("ODD.SFX", readFile(banks + "ODD.SFX"));
        dir.write("BROKEN.SFX", readFile(banks + "BROKEN.SFX"));
        dir.write("long name.sfx", varied);
        dir.write("lower.sfx", readFile(banks + "ODD.SFX"));
        dir.write("readme.txt", "not a bank\n");
        return;
    }
    if (setup == "many") {
        for (int i = 0; i < 40; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "F%02d.SFX", i);
            // Each bank starts with a different effect 0, so that the one
            // picked shows.
            std::string bank = varied;
            bank[7] = "0123456789ABCDEF"[i % 16];
            dir.write(name, bank);
        }
        return;
    }
    ADD_FAILURE() << "unknown setup " << setup;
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

// What one session shows: status, messages, the folded port log and every
// file the run wrote or left in the directory.
std::string recordSession(const Session& s, std::string* ports) {
    ScratchDir dir, out;
    setUp(s.setup, dir);
    std::string command =
        std::string(SFXTOOL_PATH) + " run --dir '" + dir.path() + "' --port-log ports.log" + " --screenshot final.png";
    if (s.script) {
        out.write("script.txt", s.text);
        command += " --script script.txt";
    }
    if (!s.mouse) command += " --no-mouse";
    if (!s.tail.empty()) command += " -- '" + s.tail + "'";
    CommandRun r = runIn(out.path(), command);
    *ports = foldedPortLog(out.read("ports.log"));
    std::remove(out.file("ports.log").c_str());
    std::remove(out.file("script.txt").c_str());
    std::string text = "status " + std::to_string(r.status) + "\n";
    text += "stdout " + escaped(replaceAll(r.out, dir.path(), "DIR")) + "\n";
    text += "stderr " + escaped(replaceAll(r.err, dir.path(), "DIR")) + "\n";
    text += "ports " + fingerprint(*ports) + "\n";
    text += manifest(out.path());
    text += "--- directory\n" + manifest(dir.path());
    return text;
}

// Compares line by line, naming the first line that differs.
void expectSameText(const std::string& what, const std::string& expected, const std::string& actual) {
    if (expected == actual) return;
    std::istringstream e(expected), a(actual);
    std::string le, la;
    for (int line = 1;; ++line) {
        bool he = static_cast<bool>(std::getline(e, le));
        bool ha = static_cast<bool>(std::getline(a, la));
        if (!he && !ha) break;
        if (!he || !ha || le != la) {
            ADD_FAILURE() << what << ": line " << line << " differs\n  expected: " << (he ? le : "(end)")
                          << "\n  actual:   " << (ha ? la : "(end)");
            return;
        }
    }
    ADD_FAILURE() << what << " differs";
}

void compareOrRecord(const std::string& file, const std::string& actual) {
    std::string path = kGolden + "/expected/" + file;
    if (recording()) {
        mkdir((kGolden + "/expected").c_str(), 0777);
        writeFile(path, actual);
        return;
    }
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0) << path << " is missing: record it with SFXED_GOLDEN_RECORD=1";
    std::string expected = readFile(path);
    if (expected != actual) {
        // What came instead, beside the test program, to compare with diff.
        mkdir("golden-actual", 0777);
        writeFile("golden-actual/" + file, actual);
    }
    expectSameText(file, expected, actual);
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
    std::string ports;
    std::string text = recordSession(s, &ports);
    compareOrRecord(GetParam() + ".txt", text);
    compareOrRecord(GetParam() + ".ports", ports);
}

INSTANTIATE_TEST_SUITE_P(Sessions, GoldenSession, ::testing::ValuesIn(sessionNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// sfxtool on a few banks: B is the directory of the banks, O the output
// directory, both empty but for what the command line makes there.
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
    "nosuch",
};

TEST(GoldenSfxtool, EveryCommandGivesWhatItGaveWhenRecorded) {
    std::string all;
    for (const char* line : kSfxtoolCommands) {
        ScratchDir b, o;
        std::string banks = kGolden + "/banks/";
        for (const char* name : {"VARIED.SFX", "ODD.SFX", "BROKEN.SFX"}) b.write(name, readFile(banks + name));
        o.write("copy.SFX", readFile(banks + "VARIED.SFX"));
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
            return escaped(replaceAll(replaceAll(t, b.path(), "B"), o.path(), "O"));
        };
        all += "=== sfxtool " + std::string(line) + "\n";
        all += "status " + std::to_string(r.status) + "\n";
        all += "stdout " + clean(r.out) + "\n";
        all += "stderr " + clean(r.err) + "\n";
        all += manifest(o.path());
        // Text outputs in full, so that a change shows where it is.
        for (const char* text : {"a.h", "b.h", "c.h"})
            if (o.exists(text)) all += "--- " + std::string(text) + "\n" + o.read(text);
    }
    compareOrRecord("sfxtool.txt", all);
}

}  // namespace
