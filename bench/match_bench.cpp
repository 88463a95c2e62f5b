// How sfxtool match does: how many candidates a second it renders and
// compares on 1, 2, 4 ... threads, and how near it gets within budgets of
// growing length, next to the mean distance of random effects (what a
// search that learnt nothing would give).
//
//   build/match_bench [--budgets 1,3,10,30] [--threads N] FILE.wav...
//
// bench/match_bench.sh makes the recordings (effects rendered by sfxtool,
// a sine sweep and noise bursts from sox, a word from espeak-ng) and runs it.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/audio_file.h"
#include "tools/sfxtool/design/match.h"
#include "tools/sfxtool/design/variation.h"

int main(int argc, char** argv) {
    std::vector<double> budgets = {1, 3, 10, 30};
    int threads = static_cast<int>(std::thread::hardware_concurrency());
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--budgets" && i + 1 < argc) {
            budgets.clear();
            std::istringstream in(argv[++i]);
            for (std::string b; std::getline(in, b, ',');) budgets.push_back(std::atof(b.c_str()));
        } else if (a == "--threads" && i + 1 < argc) {
            threads = std::atoi(argv[++i]);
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

    // Candidates a second, on the first recording, for 1, 2, 4 ... threads.
    std::printf("candidates a second (%s, %.2f s), Nuked OPL3:\n", files[0].c_str(),
                static_cast<double>(recordings[0].samples.size()) / recordings[0].rateHz);
    std::vector<int> counts;
    for (int t = 1; t < threads; t *= 2) counts.push_back(t);
    counts.push_back(threads);
    for (int t : counts) {
        MatchSettings s;
        s.budgetSeconds = 3;
        s.threads = t;
        MatchResult r;
        std::string error;
        matchRecording(recordings[0], 0, s, &r, &error);
        std::printf("  %2d threads: %7.0f a second, %5.0f of them rendered whole\n", t, r.evaluated / r.seconds,
                    r.renderedWhole / r.seconds);
        std::fflush(stdout);
    }
    {
        MatchSettings s;
        s.budgetSeconds = 3;
        s.emulator = "mame";
        MatchResult r;
        std::string error;
        matchRecording(recordings[0], 0, s, &r, &error);
        std::printf("  MAME, 1 thread: %4.0f a second, %5.0f of them rendered whole\n", r.evaluated / r.seconds,
                    r.renderedWhole / r.seconds);
    }

    std::printf("\ndistance (dB) by budget, %d threads; random: the mean of 20 random effects\n", threads);
    std::printf("%-24s %8s", "recording", "random");
    for (double b : budgets) std::printf(" %7gs", b);
    std::printf("\n");
    const bool none[kFieldCount] = {};
    for (size_t i = 0; i < files.size(); ++i) {
        double random = 0;
        for (uint64_t seed = 1; seed <= 20; ++seed)
            random += distanceToRecording(recordings[i], randomRecord(EffectRecord{}, none, seed), "nuked") / 20;
        std::string name = files[i].substr(files[i].rfind('/') + 1);
        std::printf("%-24s %8.2f", name.c_str(), random);
        std::fflush(stdout);
        for (double b : budgets) {
            MatchSettings s;
            s.budgetSeconds = b;
            s.threads = threads;
            MatchResult r;
            std::string error;
            matchRecording(recordings[i], 0, s, &r, &error);
            std::printf(" %8.2f", r.distance);
            std::fflush(stdout);
        }
        std::printf("\n");
    }
    return 0;
}
