// The editor over directories of up to 100,000 bank files (half 8.3 names,
// half long ones, and one of long names that share their first characters):
// start-up with a bank name, the Open box coming up (over the listing the
// drive kept, and right after the directory changed), a step of the box (a
// Down key), Save and Save As; each the median of 5 runs, beside a
// directory of 20 files. Then the alias numbering alone, beside the first
// numbering (tests/support/dosfs_before), on names sharing their start.
//
//     build/chooser_bench [largest]     (default 100000 files)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/run_editor.h"
#include "files/file_chooser.h"
#include "dos/dos_drive.h"
#include "dos/dos_names.h"
#include "hosts/headless/headless.h"
#include "hosts/headless/script.h"
#include "screen/graphics.h"
#include "support/dosfs_before.h"
#include "support/remove_tree.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A bank that loads: 26 lines of the zero effect.
const std::string kBank = [] {
    std::string b;
    for (int i = 0; i < 26; ++i) b += "&H00&H00&H00&H00&H00&H00&H00&H00&H00&H00&HC0&H00&H00&H00&H20&H0\r\n";
    return b;
}();

// Half 8.3 names (F0000001.SFX, the bank opened, among them), half long
// ones; or long names sharing their first characters (the first of them,
// BANK00~1.SFX, the bank opened).
std::string makeDirectory(int files, bool sharedStarts) {
    char tmpl[] = "/tmp/sfxed-bench-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    for (int i = 0; i < files; ++i) {
        char name[64];
        if (sharedStarts)
            std::snprintf(name, sizeof name, "bank %05d name.sfx", i);
        else if (i % 2)
            std::snprintf(name, sizeof name, "F%07d.SFX", i);
        else
            std::snprintf(name, sizeof name, "long bank name %d.sfx", i);
        std::ofstream(dir + "/" + name) << "x\r\n";
    }
    std::ofstream(dir + "/F0000001.SFX", std::ios::trunc) << kBank;
    std::ofstream(dir + "/bank 00000 name.sfx", std::ios::trunc) << kBank;
    return dir;
}

// Runs the editor as a new process would (nothing of the drive kept) with
// the tail and the script; the times from the start to the first poll for
// input and between every two polls after that.
struct Pauses {
    double startUpMs = 0;
    std::vector<double> betweenPollsMs;
    double longest() const {
        return betweenPollsMs.empty() ? 0 : *std::max_element(betweenPollsMs.begin(), betweenPollsMs.end());
    }
};

Pauses runEditor(const std::string& dir, const std::string& tail, const std::string& scriptText) {
    HeadlessBackend machine;
    machine.recordPorts = false;
    machine.opl.keepLog = false;
    machine.tail = tail;
    Script script;
    std::string error;
    if (!parseScript(scriptText, &script, &error)) std::abort();
    ScriptPlayer player(machine, script);
    Pauses p;
    const Clock::time_point start = Clock::now();
    Clock::time_point last = start;
    bool first = true;
    machine.onInputRequest = [&](bool keyboard) {
        const Clock::time_point now = Clock::now();
        if (first)
            p.startUpMs = std::chrono::duration<double, std::milli>(now - start).count();
        else
            p.betweenPollsMs.push_back(std::chrono::duration<double, std::milli>(now - last).count());
        first = false;
        player.step(keyboard);
        last = Clock::now();
    };
    try {
        runEditorOn(machine, dir, tail);
    } catch (const PowerOff&) {}
    return p;
}

struct Timing {
    double openMs = 0;
    double stepUs = 0;
};

// Opens the chooser on the machine (its drive on the directory), presses
// Down `steps` times (the first 15 move the highlight, the others scroll
// the list), then Esc.
Timing openBox(HeadlessBackend& machine, int steps) {
    machine.recordPorts = false;
    useBackend(&machine);
    enterGraphicsMode();
    Clock::time_point start = Clock::now(), opened{}, done{};
    int pushed = 0;
    bool first = true;
    machine.onInputRequest = [&](bool keyboard) {
        if (!keyboard) return;
        if (first) {
            opened = Clock::now();
            first = false;
        }
        if (machine.keys.empty()) {
            if (pushed < steps)
                machine.pushKey(0, 80);
            else if (pushed == steps) {
                done = Clock::now();
                machine.pushKey(27, 1);
            }
            ++pushed;
        }
    };
    chooseFile("*.sfx");
    useBackend(nullptr);
    return {std::chrono::duration<double, std::milli>(opened - start).count(),
            std::chrono::duration<double, std::micro>(done - opened).count() / steps};
}

// What the directory was last changed long enough ago for the drive to keep
// its listing.
void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

void measureDirectory(const std::string& label, const std::string& dir, const std::string& bank) {
    constexpr int kRuns = 5;
    std::vector<double> startUp, openKept, openChanged, step, save, saveAs;
    for (int run = 0; run < kRuns; ++run) {
        settle();
        startUp.push_back(runEditor(dir, bank, "").startUpMs);
        // The box over the listing the drive kept, then after a change.
        settle();
        HeadlessBackend machine;
        machine.useDirectory(dir);
        machine.drive().list();
        openKept.push_back(openBox(machine, 1).openMs);
        const std::string touched = dir + "/TOUCHED" + std::to_string(run) + ".SFX";
        std::ofstream(touched) << "x\r\n";
        openChanged.push_back(openBox(machine, 1).openMs);
        std::remove(touched.c_str());
        settle();
        step.push_back(openBox(machine, 200).stepUs);
        // Save of the bank opened, and Save As under a new name.
        settle();
        save.push_back(runEditor(dir, bank, "click 60 5\n").longest());
        settle();
        const std::string name = "NEW" + std::to_string(run);
        const std::string erase =
            "key Backspace Backspace Backspace Backspace Backspace Backspace Backspace Backspace\n";
        saveAs.push_back(runEditor(dir, bank, "click 120 5\n" + erase + "type " + name + "\nkey Enter\n").longest());
        std::remove((dir + "/" + name + ".SFX").c_str());
    }
    std::printf("| %s | %.1f ms | %.1f ms | %.1f ms | %.1f us | %.1f ms | %.1f ms |\n", label.c_str(), median(startUp),
                median(openKept), median(openChanged), median(step), median(save), median(saveAs));
    std::fflush(stdout);
}

// The DOS names of n long names sharing their first characters, numbered
// now and as the first numbering did.
void measureNumbering(int n) {
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "bank %05d name.sfx", i);
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    std::vector<double> now, before;
    for (int run = 0; run < 5; ++run) {
        Clock::time_point t = Clock::now();
        std::vector<std::string> a = dosNamesOf(names);
        now.push_back(msSince(t));
        t = Clock::now();
        std::vector<std::string> b = dosNamesBefore(names);
        before.push_back(msSince(t));
        if (a != b) std::abort();
    }
    std::printf("| %d | %.1f ms | %.1f ms |\n", n, median(now), median(before));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const int largest = argc > 1 ? std::atoi(argv[1]) : 100000;
    std::printf(
        "| files | start-up with a name | Open, listing kept | Open, directory changed | Down step | Save | "
        "Save As |\n|---|---|---|---|---|---|---|\n");
    std::vector<int> sizes = {20, 10000, 30000, largest};
    sizes.erase(std::remove_if(sizes.begin(), sizes.end(), [&](int n) { return n > largest; }), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    for (int n : sizes) {
        std::string dir = makeDirectory(n, false);
        measureDirectory(std::to_string(n), dir, "F0000001");
        removeTree(dir);
    }
    std::string shared = makeDirectory(largest, true);
    measureDirectory(std::to_string(largest) + " sharing their start", shared, "BANK00~1");
    removeTree(shared);

    std::printf("\n| long names sharing their start | alias numbering | first numbering |\n|---|---|---|\n");
    for (int n : {10000, 30000, 100000})
        if (n <= largest) measureNumbering(n);
    return 0;
}
