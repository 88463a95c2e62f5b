// sfxsoak: the whole editor on the headless machine, driven by a seeded
// stream of random user actions (clicks, drags, held buttons, both buttons,
// keys of every kind, bursts of typing, waits) over the whole screen, its
// menus and every box, in a directory of good, damaged and odd bank files.
//
// Checked while it runs:
// - no crash, no sanitizer report, no exception out of the program, and no
//   stretch of work without reading input (the program must not hang);
// - at the end of every pass of the main loop that opened a box (and at
//   every 50th pass), the screen is pixel for pixel the main screen drawn
//   afresh for the editor's state: a box that closed has put back all it
//   covered;
// - every bank file the run saves holds exactly the bank in memory at the
//   save, and reads back equal to it;
// - no other file of the directory changes, appears or goes;
// - after Esc, the pointer is visible (every hide was matched by a show).
// A failure names the seed and the action; the same seed and steps repeat
// the run exactly.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

#include "app/startup.h"
#include "editor/main_screen.h"
#include "editor/panel.h"
#include "files/bank_file.h"
#include "hosts/headless/headless.h"
#include "support/test_support.h"
#include "host/screenshot.h"
#include "screen/graphics.h"
#include "sound/effect_table.h"
#include "sound/register_string.h"
#include "tests/support/remove_tree.h"

#if defined(__has_include)
#if __has_include(<sanitizer/common_interface_defs.h>)
#include <sanitizer/common_interface_defs.h>
#define SOAK_HAS_SANITIZER_HEADER 1
#endif
#endif

namespace {

// ------------------------------------------------------------ reporting

// What a crash handler prints: which run to repeat.
char gRepeatLine[256] = "sfxsoak: (not started)\n";
volatile sig_atomic_t gProgress = 0;

void writeRepeatLine() {
    ssize_t ignored = write(2, gRepeatLine, std::strlen(gRepeatLine));
    (void)ignored;
}

[[maybe_unused]] void onFatalSignal(int sig) {
    writeRepeatLine();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// Ends a program that has stopped making progress (a loop that reads
// nothing, not even the clock).
void onAlarm(int) {
    static sig_atomic_t seen = -1;
    if (gProgress == seen) {
        const char msg[] = "sfxsoak: no progress for 60 s: the program hangs\n";
        ssize_t ignored = write(2, msg, sizeof msg - 1);
        (void)ignored;
        writeRepeatLine();
        _exit(3);
    }
    seen = gProgress;
}

struct SoakFailure {
    std::string what;
};

// ------------------------------------------------------------ the files

std::string crlf(const std::vector<std::string>& lines, const char* end = "\r\n") {
    std::string s;
    for (const auto& l : lines) s += l + end;
    return s;
}

// A bank whose fields all lie in their valid ranges.
std::vector<std::string> randomBankLines(std::mt19937_64& rng) {
    static const int16_t limits[kFieldCount] = {1,  1,  1,  1,  15,   15, 63, 63, 15, 15, 15, 15,
                                                15, 15, 15, 15, 1023, 7,  1,  7,  8,  3,  3};
    std::vector<std::string> lines;
    for (int n = 0; n < kEffectCount; ++n) {
        EffectRecord r{};
        if (rng() % 4 != 0)  // some slots stay empty, for Copy To's warning
            for (int k = 1; k <= kFieldCount; ++k)
                effectField(r, k) = static_cast<int16_t>(rng() % (limits[k - 1] + 1));
        lines.push_back(encodeRecord(r));
    }
    return lines;
}

bool writeFile(const std::string& path, const std::string& data) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    return std::fclose(f) == 0 && ok;
}

// The directory the editor works in: good banks, damaged and odd ones, and
// things that are no banks at all. More than 16 match "*.sfx", so the
// chooser scrolls.
void fillDirectory(const std::string& dir, std::mt19937_64& rng) {
    auto put = [&](const std::string& name, const std::string& data) {
        if (!writeFile(dir + "/" + name, data)) throw SoakFailure{"cannot write " + dir + "/" + name};
    };
    for (const char* name : {"BOOM.SFX", "ALARM.SFX", "A.SFX", "A1.SFX", "ZAP.SFX", "LASER.SFX", "EXPLODE.SFX"})
        put(name, crlf(randomBankLines(rng)));
    put("boom2.sfx", crlf(randomBankLines(rng)));              // lower-case name
    put("my long bank name.sfx", crlf(randomBankLines(rng)));  // a DOS alias
    put("caf\xc3\xa9 \xe9t\xe9.sfx", crlf(randomBankLines(rng)));
    put("A\"B.SFX", crlf(randomBankLines(rng)));  // a name DOS would refuse
    put("target.bank", crlf(randomBankLines(rng)));
    symlink("target.bank", (dir + "/LINK.SFX").c_str());

    put("EMPTY.SFX", "");
    std::string garbage(4000, '\0');
    for (char& c : garbage) c = static_cast<char>(rng());
    put("GARBAGE.SFX", garbage);
    std::vector<std::string> lines = randomBankLines(rng);
    put("SHORT.SFX", crlf(std::vector<std::string>(lines.begin(), lines.begin() + 25)));
    lines.push_back("a 27th line that is never read");
    put("LINES27.SFX", crlf(lines));
    lines = randomBankLines(rng);
    for (auto& l : lines)
        for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    put("LOWER.SFX", crlf(lines));
    put("LF.SFX", crlf(randomBankLines(rng), "\n"));
    put("CR.SFX", crlf(randomBankLines(rng), "\r"));
    // Decimal windows, negative values, values beyond the valid ranges.
    put("DECIMAL.SFX",
        crlf(std::vector<std::string>(26, "&H00&H21 2.5 200&H3F&HF5&H7A&H12&H34 99&HC0&H0D  17&H01&H2E&H4")));
    put("NEGATIVE.SFX",
        crlf(std::vector<std::string>(26, "&H00&H21&H22  -1&H3F&HF5&H7A&H12&H34&H99&HC0&H0D  -2&H01&H2E  -3")));
    put("WIDE.SFX",
        crlf(std::vector<std::string>(26, "&H00&HFF&HFF9999&HFF&HFF&HFF&HFF&HFF9999&HC0&HFF&HFF&HFF&HFF9999")));
    put("LONGLINE.SFX", std::string(100000, 'x'));
    put("README.TXT", "not a bank\r\n");
    put(".HIDDEN.SFX", crlf(randomBankLines(rng)));
    mkdir((dir + "/DIR.SFX").c_str(), 0755);
    mkfifo((dir + "/PIPE.SFX").c_str(), 0644);
    symlink("LOOP.SFX", (dir + "/LOOP.SFX").c_str());
    symlink("NOWHERE.SFX", (dir + "/GONE.SFX").c_str());
}

// What the directory holds: for each name its kind and contents (a link's
// target), so that any change shows.
using DirectoryState = std::map<std::string, std::string>;

std::string readWhole(const std::string& path) {
    std::string data;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return "(unreadable)";
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) data.append(buffer, n);
    std::fclose(f);
    return data;
}

std::string describe(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return "(gone)";
    if (S_ISLNK(st.st_mode)) {
        char target[4096];
        ssize_t n = readlink(path.c_str(), target, sizeof target);
        return "link " + std::string(target, n > 0 ? static_cast<size_t>(n) : 0);
    }
    if (S_ISDIR(st.st_mode)) return "directory";
    if (S_ISFIFO(st.st_mode)) return "fifo";
    if (!S_ISREG(st.st_mode)) return "special";
    return "file " + readWhole(path);
}

DirectoryState snapshot(const std::string& dir) {
    DirectoryState state;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") state[n] = describe(dir + "/" + n);
        }
        closedir(d);
    }
    return state;
}

// ------------------------------------------------------------ the screen

struct HotRect {
    int16_t x1, y1, x2, y2;
};

// Where the controls, the menu items and the boxes are: most actions aim
// there (and at their edges), the rest anywhere on the screen.
std::vector<HotRect> hotRects() {
    std::vector<HotRect> r = {
        {0, 1, 35, 11},
        {55, 1, 90, 11},
        {100, 1, 160, 11},
        {172, 1, 219, 11},
        {602, 1, 639, 11},
        {36, 1, 54, 11},
        {220, 1, 601, 11},  // between the menu items
        {60, 121, 160, 189},
        {170, 121, 270, 189},  // Play Fx, Stop Fx
        {80, 50, 250, 70},     // File box
        // Dialogs: Quit, Copy To, the messages, the overwrite and replace
        // questions, No files to load.
        {555, 25, 601, 63},
        {177, 25, 207, 283},
        {60, 25, 186, 53},
        {162, 25, 300, 63},
        {13, 25, 155, 53},
        {107, 25, 330, 63},
        // The file chooser: list, up, down, close box, track.
        {11, 36, 113, 164},
        {119, 36, 128, 41},
        {119, 160, 128, 165},
        {120, 23, 128, 30},
        {119, 45, 128, 156},
        // The name entry and its close box.
        {102, 20, 294, 62},
        {281, 23, 289, 30},
    };
    for (const ControlSpec& c : kControls) {
        const ArrowBarControl& b = c.geometry.box;
        for (const ScreenBox& s : {b.leftArrow, b.valueBar, b.rightArrow}) r.push_back({s.x1, s.y1, s.x2, s.y2});
    }
    return r;
}

// ------------------------------------------------------------ the machine

class Soak;

// The headless machine with the soak's ears on it: it counts the program's
// work between reads of input, and tells the soak of every show, hide,
// flush and read of the clock.
class SoakMachine : public HeadlessBackend {
public:
    explicit SoakMachine(Soak& s) : soak(s) {
        recordPorts = false;
        opl.keepLog = false;
    }
    void portWrite(uint16_t, uint8_t) override { work(); }
    uint8_t portRead(uint16_t port) override {
        work();
        return port == kOplAddressPort ? 0x06 : 0xFF;
    }
    int32_t timeOfDay() override;
    void mouseShow() override;
    void mouseHide() override;
    void keyboardFlush() override;
    void work();
    uint64_t workSinceRead = 0;

private:
    Soak& soak;
};

// The program's work between two reads of input: port operations and clock
// reads. Playing an effect is a few hundred, silencing all channels about
// 6,000; this is a program that no longer reads its input.
constexpr uint64_t kMaxWorkWithoutInput = 5000000;

// ------------------------------------------------------------ the actions

using Key = HeadlessBackend::Key;

struct Action {
    enum class Kind { move, click, drag, keys, wait } kind = Kind::move;
    int16_t x = 0, y = 0, x2 = 0, y2 = 0;
    int16_t buttons = 0;
    int holdReads = 1;  // mouse reads the buttons stay down
    std::vector<Key> keys;
    bool waitUntilTaken = false;
    int64_t ms = 0;
    std::string text() const {
        char b[160];
        switch (kind) {
        case Kind::move: std::snprintf(b, sizeof b, "move %d %d", x, y); break;
        case Kind::click: std::snprintf(b, sizeof b, "press %d at %d %d for %d reads", buttons, x, y, holdReads); break;
        case Kind::drag:
            std::snprintf(b, sizeof b, "drag %d from %d %d to %d %d over %d reads", buttons, x, y, x2, y2, holdReads);
            break;
        case Kind::keys: {
            std::string k;
            for (const Key& key : keys) k += " " + std::to_string(key.character) + "/" + std::to_string(key.scanCode);
            std::snprintf(b, sizeof b, "keys%s%s", k.substr(0, 120).c_str(), waitUntilTaken ? " (waited)" : "");
            break;
        }
        case Kind::wait: std::snprintf(b, sizeof b, "wait %lld ms", static_cast<long long>(ms)); break;
        }
        return b;
    }
};

struct Statistics {
    uint64_t actions = 0, runs = 0, reads = 0, passes = 0, screenChecks = 0, boxes = 0, saves = 0, lossySaves = 0,
             fileChecks = 0, escExits = 0, quits = 0, leftOvers = 0;
    uint64_t commands[5] = {};  // Open, Save, Save As, Copy To, Quit
    uint64_t kinds[5] = {};
};

struct Options {
    uint64_t seed = 1;
    uint64_t steps = 10000;
    bool keep = false;
    bool fullDisk = false;
    bool empty = false;
    bool verbose = false;
};

class Soak {
public:
    explicit Soak(const Options& o) : opt(o), rng(o.seed), hot(hotRects()) {}
    int run();

    // The machine's reports.
    void onInput(bool keyboard);
    void onShow();
    void onHide();
    void onFlush();
    void onTime();
    void noteWork() {
        if (++machine->workSinceRead > kMaxWorkWithoutInput)
            fail("the program worked through " + std::to_string(kMaxWorkWithoutInput) +
                 " port operations and clock reads without reading input");
    }

private:
    [[noreturn]] void fail(const std::string& what) { throw SoakFailure{what}; }
    void setRepeatLine();

    // actions
    void pickPoint(int16_t* x, int16_t* y);
    Key pickKey();
    Action nextAction();
    void startAction();
    bool actionDone();

    // checks
    void drainFileEvents();
    void verifySave(const std::string& name);
    void checkDirectory(const char* when);
    void checkScreen();
    void noteCommands();
    void noteNegativeBars();

    Options opt;
    std::mt19937_64 rng;
    std::vector<HotRect> hot;
    std::string dir;
    int notifyFd = -1;
    DirectoryState expected;
    SoakMachine* machine = nullptr;
    Statistics stats;

    Action current;
    bool active = false;
    int phase = 0;
    size_t keyIndex = 0;
    uint64_t mouseReadsAt = 0, keysTakenAt = 0, flushesAt = 0;

    // The end of a pass of the main loop: the show that makes the pointer
    // visible, followed at once by the clock read of the repeat pause.
    enum class Last { other, read, shownToVisible } last = Last::other;
    int passShows = 0;
    uint64_t passFlushes = 0;
    bool rendering = false;
    // Places where the editor draws out of bounds and nothing wipes the
    // pixels again, each with the colour it leaves: the rows in which a
    // negative value has painted its bar leftwards out of its value bar, and
    // the strip right of the File box where a name longer than the box
    // (only the command line gives one) has run over its edge. Pixels of
    // that colour there are left-overs, counted but not failures.
    struct StaleZone {
        ScreenBox area;
        uint8_t colour;
    };
    std::vector<StaleZone> staleZones;
    bool firstRead = true;
    bool labelLit[5] = {};
    std::vector<std::string> recent;  // the last actions, for a failure report
};

int32_t SoakMachine::timeOfDay() {
    work();
    soak.onTime();
    return HeadlessBackend::timeOfDay();
}
void SoakMachine::mouseShow() {
    HeadlessBackend::mouseShow();
    soak.onShow();
}
void SoakMachine::mouseHide() {
    HeadlessBackend::mouseHide();
    soak.onHide();
}
void SoakMachine::keyboardFlush() {
    HeadlessBackend::keyboardFlush();
    soak.onFlush();
}
void SoakMachine::work() { soak.noteWork(); }

// ------------------------------------------------------------ generator

void Soak::pickPoint(int16_t* x, int16_t* y) {
    unsigned p = static_cast<unsigned>(rng() % 100);
    if (p < 8) {
        // The menu bar, where every command starts.
        *x = static_cast<int16_t>(rng() % kScreenWidth);
        *y = static_cast<int16_t>(rng() % 13);
        return;
    }
    if (p < 40) {
        *x = static_cast<int16_t>(rng() % kScreenWidth);
        *y = static_cast<int16_t>(rng() % kScreenHeight);
        return;
    }
    const HotRect& r = hot[rng() % hot.size()];
    auto within = [&](int lo, int hi) { return static_cast<int>(lo + rng() % (hi - lo + 1)); };
    int px = within(r.x1, r.x2), py = within(r.y1, r.y2);
    if (rng() % 5 == 0) {
        // On an edge, or one pixel beside it: the strict and inclusive
        // bounds of the hit tests.
        int d = static_cast<int>(rng() % 3) - 1;
        if (rng() % 2)
            px = (rng() % 2 ? r.x1 : r.x2) + d;
        else
            py = (rng() % 2 ? r.y1 : r.y2) + d;
    }
    *x = static_cast<int16_t>(std::clamp(px, 0, kScreenWidth - 1));
    *y = static_cast<int16_t>(std::clamp(py, 0, kScreenHeight - 1));
}

Key Soak::pickKey() {
    static const char nameChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!#$%&'()-@^_`{}~";
    unsigned p = static_cast<unsigned>(rng() % 1000);
    if (p < 300) return {static_cast<uint8_t>(nameChars[rng() % (sizeof nameChars - 1)]), 0};
    if (p < 400) return {13, 28};  // Enter
    if (p < 404) return {27, 1};   // Esc: ends the program in the main loop
    if (p < 560) {
        static const uint8_t arrows[] = {72, 80, 75, 77};
        return {0, arrows[rng() % 4]};
    }
    if (p < 620) return {8, 14};  // Backspace
    if (p < 680) return {static_cast<uint8_t>(rng() % 2 ? '8' : '2'), 0};
    if (p < 740) {
        static const char odd[] = " .*?\\:\"/<>|";
        return {static_cast<uint8_t>(odd[rng() % (sizeof odd - 1)]), 0};
    }
    if (p < 800) return {static_cast<uint8_t>(rng() % 32), 0};         // control characters, 1 and 2 too
    if (p < 860) return {static_cast<uint8_t>(128 + rng() % 128), 0};  // bytes above 127
    if (p < 930) return {0, static_cast<uint8_t>(rng() % 256)};        // any extended key
    return {static_cast<uint8_t>(33 + rng() % 94), 0};                 // any printable character
}

Action Soak::nextAction() {
    Action a;
    unsigned p = static_cast<unsigned>(rng() % 100);
    pickPoint(&a.x, &a.y);
    if (p < 10) {
        a.kind = Action::Kind::move;
    } else if (p < 55) {
        a.kind = Action::Kind::click;
        unsigned b = static_cast<unsigned>(rng() % 100);
        a.buttons = b < 75 ? 1 : b < 88 ? 2 : b < 95 ? 3 : 4;  // left, right, both, middle
        // Mostly a click; now and then a button held for a while, seldom
        // for long (a held button repeats once per pass of a loop).
        unsigned h = static_cast<unsigned>(rng() % 100);
        a.holdReads = h < 84   ? static_cast<int>(1 + rng() % 2)
                      : h < 98 ? static_cast<int>(3 + rng() % 40)
                               : static_cast<int>(40 + rng() % 400);
    } else if (p < 62) {
        a.kind = Action::Kind::drag;
        a.buttons = rng() % 5 == 0 ? 2 : 1;
        pickPoint(&a.x2, &a.y2);
        a.holdReads = static_cast<int>(1 + rng() % (rng() % 10 == 0 ? 200 : 40));
    } else if (p < 97) {
        a.kind = Action::Kind::keys;
        size_t n = rng() % 5 == 0 ? 2 + rng() % 40 : 1;  // a burst of typing now and then
        for (size_t i = 0; i < n; ++i) a.keys.push_back(pickKey());
        if (n > 1 && rng() % 2) a.keys.push_back({13, 28});  // a name typed, then Enter
        a.waitUntilTaken = rng() % 2;
    } else {
        a.kind = Action::Kind::wait;
        // Mostly a short while; now and then hours, so the clock passes
        // midnight during the pauses.
        a.ms =
            rng() % 10 == 0 ? static_cast<int64_t>(rng() % (12LL * 3600 * 1000)) : static_cast<int64_t>(rng() % 2000);
    }
    return a;
}

void Soak::startAction() {
    current = nextAction();
    ++stats.kinds[static_cast<int>(current.kind)];
    recent.push_back(current.text());
    if (recent.size() > 12) recent.erase(recent.begin());
    if (opt.verbose)
        std::fprintf(stderr, "%llu: %s\n", static_cast<unsigned long long>(stats.actions), recent.back().c_str());
    phase = 0;
    keyIndex = 0;
    mouseReadsAt = machine->mouseReads;
    keysTakenAt = machine->keysTaken;
    flushesAt = machine->flushes;
    switch (current.kind) {
    case Action::Kind::move:
        machine->mouseX = current.x;
        machine->mouseY = current.y;
        break;
    case Action::Kind::click:
    case Action::Kind::drag:
        machine->mouseX = current.x;
        machine->mouseY = current.y;
        machine->mouseButtons = current.buttons;
        break;
    case Action::Kind::keys: break;
    case Action::Kind::wait: machine->clockMs += current.ms; break;
    }
}

bool Soak::actionDone() {
    HeadlessBackend& m = *machine;
    switch (current.kind) {
    case Action::Kind::move: return m.mouseReads > mouseReadsAt;
    case Action::Kind::wait: return true;
    case Action::Kind::click:
    case Action::Kind::drag: {
        uint64_t held = m.mouseReads - mouseReadsAt;
        if (phase == 0) {
            if (current.kind == Action::Kind::drag) {
                // The pointer moves on with every read while the button is down.
                double f = std::min(1.0, static_cast<double>(held) / current.holdReads);
                m.mouseX = static_cast<int16_t>(current.x + (current.x2 - current.x) * f);
                m.mouseY = static_cast<int16_t>(current.y + (current.y2 - current.y) * f);
            }
            if (held < static_cast<uint64_t>(current.holdReads)) return false;
            m.mouseButtons = 0;
            phase = 1;
            mouseReadsAt = m.mouseReads;
            return false;
        }
        return m.mouseReads > mouseReadsAt;
    }
    case Action::Kind::keys: {
        // Keys go into the type-ahead buffer as fast as it takes them.
        if (keyIndex < current.keys.size()) {
            if (m.pushKey(current.keys[keyIndex].character, current.keys[keyIndex].scanCode))
                ++keyIndex;
            else if (m.mouseReads > mouseReadsAt + 2000)
                ++keyIndex;  // the buffer stays full: the key is lost
            return false;
        }
        if (!current.waitUntilTaken) return true;
        return m.keys.empty() || m.flushes > flushesAt || m.mouseReads > mouseReadsAt + 2000;
    }
    }
    return true;
}

// ------------------------------------------------------------ callbacks

void Soak::onInput(bool) {
    if (rendering) return;
    machine->workSinceRead = 0;
    last = Last::read;
    ++stats.reads;
    gProgress = gProgress + 1;
    drainFileEvents();
    if (firstRead) {
        firstRead = false;
        noteNegativeBars();  // the panel of start-up
        // The File box holds 20 characters from x 85 to its edge at 250.
        if (currentFileName.size() > 20)
            staleZones.push_back({{fileBox.x2, static_cast<int16_t>(fileBox.y1 + 1), kScreenWidth - 1,
                                   static_cast<int16_t>(fileBox.y2 - 1)},
                                  static_cast<uint8_t>(accentColour)});
    }
    for (;;) {
        if (!active) {
            if (stats.actions >= opt.steps) throw PowerOff{};
            setRepeatLine();
            startAction();
            active = true;
            return;
        }
        if (!actionDone()) return;
        active = false;
        ++stats.actions;
        if (stats.actions % 1000 == 0) checkDirectory("a periodic check");
        if (opt.steps >= 100000 && stats.actions % (opt.steps / 10) == 0)
            std::printf("sfxsoak: %llu of %llu actions\n", static_cast<unsigned long long>(stats.actions),
                        static_cast<unsigned long long>(opt.steps));
        std::fflush(stdout);
    }
}

void Soak::onShow() {
    if (rendering) return;
    drainFileEvents();
    noteCommands();
    ++passShows;
    last = machine->hideLevel == 0 ? Last::shownToVisible : Last::other;
}

void Soak::onHide() {
    if (rendering) return;
    drainFileEvents();
    last = Last::other;
}

void Soak::onFlush() {
    if (rendering) return;
    drainFileEvents();
    ++passFlushes;
    ++stats.boxes;
    last = Last::other;
}

// Where the panel has just painted a negative value out of its bar: such a
// stripe stays on the screen after the value changes.
void Soak::noteNegativeBars() {
    for (int c = 0; c < kControlCount; ++c) {
        const ControlSpec& s = kControls[c];
        int16_t v = s.field == 0 ? currentEffect : effectField(EffectTable[currentEffect], s.field);
        if (barLength(c, v) >= 0) continue;
        ScreenBox b = s.geometry.box.valueBar;
        ScreenBox zone = {0, static_cast<int16_t>(b.y1 + 1), b.x1, static_cast<int16_t>(b.y2 - 1)};
        bool known = false;
        for (const StaleZone& z : staleZones) known = known || (z.area.y1 == zone.y1 && z.area.x2 == zone.x2);
        if (!known) staleZones.push_back({zone, static_cast<uint8_t>(barColour)});
    }
}

void Soak::onTime() {
    if (rendering) return;
    if (last == Last::shownToVisible) {
        // The repeat pause of the main loop: the pass is over.
        ++stats.passes;
        noteNegativeBars();
        if (passShows > 1 || passFlushes > 0 || stats.passes % 50 == 0) checkScreen();
        passShows = 0;
        passFlushes = 0;
    }
    last = Last::other;
}

// The menu labels are drawn in colour 14 while their command runs.
void Soak::noteCommands() {
    static const int16_t labelX[5] = {8, 55, 102, 172, 602};
    const uint8_t* s = machine->screen.data();
    for (int i = 0; i < 5; ++i) {
        bool lit = false;
        for (int y = 2; y < 10 && !lit; ++y)
            for (int x = labelX[i]; x < labelX[i] + 24 && !lit; ++x) lit = s[y * kScreenWidth + x] == labelColour;
        if (lit && !labelLit[i]) ++stats.commands[i];
        labelLit[i] = lit;
    }
}

// ------------------------------------------------------------ file checks

void Soak::drainFileEvents() {
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        ssize_t n = read(notifyFd, buffer, sizeof buffer);
        if (n <= 0) return;
        auto isTemp = [](const std::string& name) { return name.rfind(".sfxed-save-", 0) == 0; };
        std::vector<const inotify_event*> events;
        for (char* p = buffer; p < buffer + n; p += sizeof(inotify_event) + events.back()->len)
            events.push_back(reinterpret_cast<const inotify_event*>(p));
        // A save exchanges the names of its new version and the old file:
        // the old file moves to the temporary name, and is removed there.
        std::vector<uint32_t> toTemp;
        for (const inotify_event* e : events)
            if (e->len > 0 && (e->mask & IN_MOVED_TO) && isTemp(e->name)) toTemp.push_back(e->cookie);
        for (const inotify_event* e : events) {
            if (e->len == 0) continue;
            std::string name = e->name;
            if (isTemp(name)) continue;  // a save's new version
            if (e->mask & IN_MOVED_TO)
                verifySave(name);
            else if (!((e->mask & IN_MOVED_FROM) && std::find(toTemp.begin(), toTemp.end(), e->cookie) != toTemp.end()))
                fail("'" + name + "' changed (inotify mask " + std::to_string(e->mask) + ") but nothing saved it");
        }
    }
}

bool representable(const EffectRecord& r) {
    auto in = [](int16_t v, int lo, int hi) { return v >= lo && v <= hi; };
    return in(r.modAttenuation, 0, 255) && in(r.carAttenuation, 0, 255) && in(r.modWaveForm, 0, 255) &&
           in(r.carWaveForm, 0, 255) && in(r.channel, 0, 255) && in(r.frequencyNumber, 0, 1023);
}

// A save has just replaced the file: it must hold the bank in memory, and
// read back to it.
void Soak::verifySave(const std::string& name) {
    std::string path = dir + "/" + name;
    std::string data = readWhole(path);
    std::string wanted;
    for (int n = 0; n < kEffectCount; ++n) wanted += encodeEffect(static_cast<int16_t>(n)) + "\r\n";
    if (data != wanted) fail("the saved '" + name + "' does not hold the bank in memory");
    size_t start = 0;
    bool lossy = false;
    for (int n = 0; n < kEffectCount; ++n) {
        size_t end = data.find("\r\n", start);
        EffectRecord back{};
        decodeBankLine(data.substr(start, end - start), &back);
        start = end + 2;
        if (!representable(EffectTable[n])) {
            // A value from a hand-edited bank beyond what a line holds: the
            // line keeps the byte the chip receives.
            lossy = true;
            continue;
        }
        if (!(back == EffectTable[n]))
            fail("the saved '" + name + "' reads back a different effect " + std::to_string(n));
    }
    ++stats.saves;
    stats.lossySaves += lossy;
    expected[name] = describe(path);
}

void Soak::checkDirectory(const char* when) {
    drainFileEvents();
    ++stats.fileChecks;
    DirectoryState now = snapshot(dir);
    for (const auto& [name, what] : expected) {
        auto it = now.find(name);
        if (it == now.end()) fail(std::string(when) + ": '" + name + "' is gone");
        if (it->second != what) fail(std::string(when) + ": '" + name + "' has changed");
    }
    for (const auto& [name, what] : now)
        if (!expected.count(name)) fail(std::string(when) + ": '" + name + "' appeared without a save");
}

// ------------------------------------------------------------ screen check

void Soak::checkScreen() {
    ++stats.screenChecks;
    std::vector<uint8_t>& screen = machine->screen;
    const std::vector<uint8_t> shown = screen;
    const ScreenPoint keptPoint = lastPoint;
    rendering = true;
    std::fill(screen.begin(), screen.end(), 0);
    drawMainScreen();
    drawPanel();
    rendering = false;
    const std::vector<uint8_t> fresh = screen;
    std::copy(shown.begin(), shown.end(), screen.begin());
    lastPoint = keptPoint;

    if (shown == fresh) return;
    int differ = 0, stale = 0;
    int x1 = kScreenWidth, y1 = kScreenHeight, x2 = -1, y2 = -1;
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) {
            size_t i = static_cast<size_t>(y) * kScreenWidth + x;
            if (shown[i] == fresh[i]) continue;
            bool leftOver = false;
            for (const StaleZone& z : staleZones)
                leftOver = leftOver || (x >= z.area.x1 && x <= z.area.x2 && y >= z.area.y1 && y <= z.area.y2 &&
                                        shown[i] == z.colour);
            if (leftOver) {
                ++stale;
                continue;
            }
            ++differ;
            x1 = std::min(x1, x);
            y1 = std::min(y1, y);
            x2 = std::max(x2, x);
            y2 = std::max(y2, y);
        }
    if (stale > 0) ++stats.leftOvers;
    if (differ == 0) return;
    std::string err;
    writeScreenshotPng(dir + "/.soak-shown.png", shown.data(), &err);
    writeScreenshotPng(dir + "/.soak-fresh.png", fresh.data(), &err);
    opt.keep = true;
    fail("after a pass of the main loop the screen differs from the main screen drawn afresh in " +
         std::to_string(differ) + " pixels, within (" + std::to_string(x1) + "," + std::to_string(y1) + ")-(" +
         std::to_string(x2) + "," + std::to_string(y2) + "); see .soak-shown.png and .soak-fresh.png in " + dir);
}

// ------------------------------------------------------------ the run

void Soak::setRepeatLine() {
    std::snprintf(gRepeatLine, sizeof gRepeatLine,
                  "sfxsoak: at action %llu of run %llu; repeat with: sfxsoak --seed %llu --steps %llu\n",
                  static_cast<unsigned long long>(stats.actions), static_cast<unsigned long long>(stats.runs),
                  static_cast<unsigned long long>(opt.seed), static_cast<unsigned long long>(stats.actions + 1));
}

std::string randomTail(std::mt19937_64& rng, const DirectoryState& files) {
    unsigned p = static_cast<unsigned>(rng() % 10);
    if (p < 4) return "";
    std::vector<std::string> names;
    for (const auto& [n, what] : files)
        if (n[0] != '.') names.push_back(n);
    if (p < 8 && !names.empty()) {
        std::string n = names[rng() % names.size()];
        if (rng() % 2)
            for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (rng() % 4 == 0) n = "C:\\SOUNDS\\" + n;
        return n;
    }
    std::string t;
    size_t len = rng() % 30;
    for (size_t i = 0; i < len; ++i) t.push_back(static_cast<char>(32 + rng() % 95));
    return t;
}

int Soak::run() {
    char tmpl[] = "/tmp/sfxsoak-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) {
        std::perror("sfxsoak: mkdtemp");
        return 2;
    }
    dir = tmpl;
    std::snprintf(gRepeatLine, sizeof gRepeatLine, "sfxsoak: setting up; repeat with: sfxsoak --seed %llu\n",
                  static_cast<unsigned long long>(opt.seed));
    int status = 0;
    auto started = std::chrono::steady_clock::now();
    std::printf("sfxsoak: seed %llu, %llu actions, in %s\n", static_cast<unsigned long long>(opt.seed),
                static_cast<unsigned long long>(opt.steps), dir.c_str());
    std::fflush(stdout);
    try {
        if (!opt.empty) fillDirectory(dir, rng);
        expected = snapshot(dir);
        notifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (notifyFd < 0 || inotify_add_watch(notifyFd, dir.c_str(),
                                              IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                                  IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF) < 0)
            throw SoakFailure{std::string("inotify: ") + std::strerror(errno)};
        if (opt.fullDisk) {
            // Every save runs into the file size limit, as on a full disk.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{1024, 1024};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        while (stats.actions < opt.steps) {
            SoakMachine m(*this);
            machine = &m;
            m.tail = randomTail(rng, expected);
            m.onInputRequest = [this](bool keyboard) { onInput(keyboard); };
            active = false;
            last = Last::other;
            passShows = 0;
            passFlushes = 0;
            staleZones.clear();
            firstRead = true;
            for (bool& lit : labelLit) lit = false;
            HeadlessRunResult r = runEditorHeadless(m, dir);
            ++stats.runs;
            if (r.ended) {
                if (m.workSinceRead == 0) {
                    // Esc in the main loop: nothing ran after the poll.
                    ++stats.escExits;
                    if (m.hideLevel != 0)
                        throw SoakFailure{"after Esc the pointer is hidden (hide level " + std::to_string(m.hideLevel) +
                                          ")"};
                } else {
                    ++stats.quits;
                }
                if (r.status != 0) throw SoakFailure{"the program ended with status " + std::to_string(r.status)};
            }
            checkDirectory("at the end of a run");
            machine = nullptr;
        }
    } catch (const SoakFailure& f) {
        std::fprintf(stderr, "sfxsoak: FAILED: %s\n", f.what.c_str());
        for (const auto& a : recent) std::fprintf(stderr, "  recent action: %s\n", a.c_str());
        writeRepeatLine();
        status = 1;
        opt.keep = true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sfxsoak: FAILED: an exception left the program: %s\n", e.what());
        for (const auto& a : recent) std::fprintf(stderr, "  recent action: %s\n", a.c_str());
        writeRepeatLine();
        status = 1;
        opt.keep = true;
    }
    if (opt.fullDisk) {
        rlimit limit{RLIM_INFINITY, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf(
        "sfxsoak: seed %llu: %llu actions (%llu moves, %llu presses, %llu drags, %llu key actions, %llu waits) "
        "in %llu runs, %.1f s\n",
        static_cast<unsigned long long>(opt.seed), static_cast<unsigned long long>(stats.actions),
        static_cast<unsigned long long>(stats.kinds[0]), static_cast<unsigned long long>(stats.kinds[1]),
        static_cast<unsigned long long>(stats.kinds[2]), static_cast<unsigned long long>(stats.kinds[3]),
        static_cast<unsigned long long>(stats.kinds[4]), static_cast<unsigned long long>(stats.runs), seconds);
    std::printf("sfxsoak: %llu input reads, %llu passes of the main loop, %llu screens compared, %llu dialog boxes\n",
                static_cast<unsigned long long>(stats.reads), static_cast<unsigned long long>(stats.passes),
                static_cast<unsigned long long>(stats.screenChecks), static_cast<unsigned long long>(stats.boxes));
    std::printf(
        "sfxsoak: commands: %llu Open, %llu Save, %llu Save As, %llu Copy To, %llu Quit; %llu Esc exits, "
        "%llu quits\n",
        static_cast<unsigned long long>(stats.commands[0]), static_cast<unsigned long long>(stats.commands[1]),
        static_cast<unsigned long long>(stats.commands[2]), static_cast<unsigned long long>(stats.commands[3]),
        static_cast<unsigned long long>(stats.commands[4]), static_cast<unsigned long long>(stats.escExits),
        static_cast<unsigned long long>(stats.quits));
    std::printf(
        "sfxsoak: %llu saves verified (%llu with values a line cannot hold), %llu directory checks, "
        "%llu screens with left-overs of out-of-bounds drawing\n",
        static_cast<unsigned long long>(stats.saves), static_cast<unsigned long long>(stats.lossySaves),
        static_cast<unsigned long long>(stats.fileChecks), static_cast<unsigned long long>(stats.leftOvers));
    if (notifyFd >= 0) close(notifyFd);
    if (opt.keep) {
        std::printf("sfxsoak: the directory is kept: %s\n", dir.c_str());
    } else {
        removeTree(dir);
        if (std::filesystem::exists(dir)) std::fprintf(stderr, "sfxsoak: could not remove %s\n", dir.c_str());
    }
    return status;
}

bool parseCount(const char* text, uint64_t* out) {
    char* end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0') return false;
    *out = v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if ((a == "--seed" || a == "--steps") && i + 1 < argc) {
            if (!parseCount(argv[++i], a == "--seed" ? &o.seed : &o.steps)) {
                std::fprintf(stderr, "sfxsoak: %s takes a whole number, not '%s'\n", a.c_str(), argv[i]);
                return 2;
            }
        } else if (a == "--keep") {
            o.keep = true;
        } else if (a == "--full-disk") {
            o.fullDisk = true;
        } else if (a == "--empty") {
            o.empty = true;
        } else if (a == "--verbose") {
            o.verbose = true;
        } else {
            std::fprintf(stderr,
                         "usage: sfxsoak [--seed N] [--steps N] [--full-disk] [--empty] [--keep] [--verbose]\n"
                         "  Drives the editor with N random user actions (default 10000) from the seed\n"
                         "  (default 1) and checks the screen and the files after each. --full-disk makes\n"
                         "  every save fail, --empty starts in an empty directory, --keep keeps the\n"
                         "  directory it worked in, --verbose lists every action.\n");
            return 2;
        }
    }
#if defined(__SANITIZE_ADDRESS__) && defined(SOAK_HAS_SANITIZER_HEADER)
    // The sanitizers report the fault; this adds which run to repeat.
    __sanitizer_set_death_callback(writeRepeatLine);
#else
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(sig, onFatalSignal);
#endif
    std::signal(SIGALRM, onAlarm);
    itimerval every{{60, 0}, {60, 0}};
    setitimer(ITIMER_REAL, &every, nullptr);
    Soak soak(o);
    int status = soak.run();
    itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    return status;
}
