// How sfxtool match does: how many candidates a second it renders and
// compares on 1, 2, 4 ... threads and on every core, and how near it gets
// within budgets of growing length on 1 thread and on every core, next to
// the mean distance of effects of sfxtool random (what a search that learnt
// nothing would give). Each budget is a search of its own with the same seed, so a
// longer one looks at the same candidates and more.
//
//   build/match_bench [--budgets 1,3,10,30] [--threads N] FILE.wav...
//
// bench/match_bench.sh makes the recordings (effects rendered by sfxtool,
// a sine sweep and noise bursts from sox, a word from espeak-ng) and runs it.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "host/audio_file.h"
#include "host/parallel_work.h"
#include "tools/sfxtool/design/match.h"
#include "tools/sfxtool/design/variation.h"

namespace {

MatchResult search(const MonoSound& recording, int threads, double seconds, const std::string& emulator = "nuked") {
    MatchSettings s;
    s.budgetSeconds = seconds;
    s.threads = threads;  // never 0: the count printed is the count used
    s.emulator = emulator;
    MatchResult r;
    std::string error;
    if (!matchRecording(recording, 0, s, &r, &error)) std::fprintf(stderr, "match_bench: %s\n", error.c_str());
    return r;
}

void speed(const MonoSound& recording, int threads, const char* emulator, const char* label) {
    MatchResult r = search(recording, threads, 3, emulator);
    std::printf("  %-7s %2d thread%s: %7.0f a second, %6.0f of them rendered whole\n", label, r.threads,
                r.threads == 1 ? " " : "s", r.evaluated / r.seconds, r.renderedWhole / r.seconds);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<double> budgets = {1, 3, 10, 30};
    int all = availableCores();
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--budgets" && i + 1 < argc) {
            budgets.clear();
            std::istringstream in(argv[++i]);
            for (std::string b; std::getline(in, b, ',');) budgets.push_back(std::atof(b.c_str()));
        } else if (a == "--threads" && i + 1 < argc) {
            all = std::max(1, std::atoi(argv[++i]));
        } else {
            files.push_back(a);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: match_bench [--budgets 1,3,10,30] [--threads N] FILE.wav...\n");
        return 2;
    }
    std::vector<MonoSound> recordings;
    for (const std::string& f : files) {
        AudioClip clip;
        std::string error;
        if (!readAudioFile(f, &clip, &error)) {
            std::fprintf(stderr, "match_bench: cannot read %s: %s\n", f.c_str(), error.c_str());
            return 1;
        }
        recordings.push_back({clip.rateHz, clip.mono});
    }

    std::printf("candidates a second (%s, %.2f s), 3 s each:\n", files[0].c_str(),
                static_cast<double>(recordings[0].samples.size()) / recordings[0].rateHz);
    for (int t = 1; t < all; t *= 2) speed(recordings[0], t, "nuked", "Nuked,");
    speed(recordings[0], all, "nuked", "Nuked,");
    speed(recordings[0], 1, "mame", "MAME,");
    speed(recordings[0], all, "mame", "MAME,");

    std::printf(
        "\ndistance (dB) by budget (s), seed 1, on 1 thread | on %d threads; random: the mean of 20 effects of "
        "sfxtool random\n",
        all);
    std::printf("%-22s %7s", "recording", "random");
    for (int pass = 0; pass < 2; ++pass) {
        std::printf(" %s", pass == 0 ? "" : "|");
        for (double b : budgets) std::printf(" %6gs", b);
    }
    std::printf("\n");
    const bool none[kFieldCount] = {};
    for (size_t i = 0; i < files.size(); ++i) {
        double random = 0;
        for (uint64_t seed = 1; seed <= 20; ++seed)
            random += distanceToRecording(recordings[i], usableRandomRecord(EffectRecord{}, none, seed), "nuked") / 20;
        std::string name = files[i].substr(files[i].rfind('/') + 1);
        std::printf("%-22s %7.2f", name.c_str(), random);
        for (int threads : {1, all}) {
            std::printf(" %s", threads == 1 ? "" : "|");
            for (double b : budgets) {
                std::printf(" %7.2f", search(recordings[i], threads, b).distance);
                std::fflush(stdout);
            }
        }
        std::printf("\n");
    }
    return 0;
}
