// sfxtool wav: an effect, or every effect of a bank, rendered as the editor
// plays it.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "host/audio_file.h"
#include "opl/opl_emulator.h"
#include "opl/output_stage.h"
#include "tools/sfxtool/cli/arguments.h"
#include "tools/sfxtool/cli/bank_files.h"
#include "tools/sfxtool/cli/commands.h"
#include "tools/sfxtool/cli/output.h"
#include "bank/play_writes.h"
#include "tools/sfxtool/render/render.h"

namespace {

struct WavOptions {
    std::string bank, effect, out;
    double seconds = 0;  // 0: until the sound has ended
    int rate = kOplNativeRateHz;
    std::string emulator = kDefaultEmulator;
    bool acCoupled = false;  // through the card's output stage
    int jobs = 0;            // 0: every core
};

// The chip's own output, or with --ac-coupled what the card's line out
// gives of it.
bool writeWav(const std::string& path, const EffectSound& sound, bool acCoupled) {
    std::string bytes, error;
    std::vector<int16_t> line;
    if (acCoupled) {
        line.resize(sound.samples.size());
        OutputCoupling stage = outputCouplingAt(sound.rateHz);
        coupleSamples(stage, sound.samples.data(), line.data(), line.size());
    }
    if (!encodeWavMono16(acCoupled ? line : sound.samples, sound.rateHz, &bytes, &error)) {
        say("wav", "cannot write " + path + ": " + error);
        return false;
    }
    return writeFileAtomically(path, bytes);
}

int runWavOne(const WavOptions& o, const Bank& bank, int n) {
    const EffectRecord& effect = bank[n];
    std::vector<OplWrite> writes = recordWrites(effect);
    EffectSound sound;
    renderWrites(writes, o.emulator, o.rate, o.seconds, &sound);
    if (!sound.heard) {
        char length[32];
        std::snprintf(length, sizeof length, "%.3g s", static_cast<double>(sound.samples.size()) / o.rate);
        say("wav", noSoundMessage(n, effect.channel, writes) + "; " + o.out + " holds " + length + " of silence");
    }
    return writeWav(o.out, sound, o.acCoupled) ? 0 : 1;
}

int runWavAll(const WavOptions& o, const Bank& bank) {
    struct stat st;
    if (stat(o.out.c_str(), &st) != 0) {
        if (mkdir(o.out.c_str(), 0777) != 0) {
            say("wav", "cannot make the directory " + o.out + ": " + std::strerror(errno));
            return 1;
        }
    } else if (!S_ISDIR(st.st_mode)) {
        say("wav", "cannot write into " + o.out + ": not a directory (with 'all', OUT is a directory)");
        return 1;
    }
    bool progress = isatty(STDERR_FILENO) == 1;
    auto clearProgress = [&] {
        if (progress) std::fputs("\r\033[K", stderr);
    };
    std::vector<std::vector<OplWrite>> writes;
    std::vector<bool> skip;
    for (const EffectRecord& r : bank.effects) {
        writes.push_back(recordWrites(r));
        // An effect that cannot start is not rendered at all.
        skip.push_back(!whyWritesAreSilent(writes.back()).empty());
    }
    int written = 0;
    bool failed = false;
    std::string error;
    bool rendered = renderEach(
        writes, skip, o.emulator, o.rate, o.seconds, o.jobs,
        [&](int n, EffectSound& sound) {
            if (progress) {
                std::fprintf(stderr, "\rsfxtool wav: effect %d (%d of %d)", n, n + 1, kEffectCount);
                std::fflush(stderr);
            }
            if (!sound.heard) {
                clearProgress();
                say("wav", "skipped: " + noSoundMessage(n, bank[n].channel, writes[n]));
                return true;
            }
            char file[16];
            std::snprintf(file, sizeof file, "/fx%02d.wav", n);
            if (!writeWav(o.out + file, sound, o.acCoupled)) {
                clearProgress();
                failed = true;
                return false;
            }
            ++written;
            return true;
        },
        &error);
    if (!rendered) {
        clearProgress();
        say("wav", "cannot render the effects: " + error);
        return 1;
    }
    if (failed) return 1;
    clearProgress();
    if (written == 0) say("wav", "no effect of " + o.bank + " makes a sound: nothing written");
    return 0;
}

int runWav(const WavOptions& o) {
    bool all = o.effect == "all";
    int n = all ? 0 : effectArgument("wav", o.effect);
    if (n < 0) return 2;
    Bank bank;
    if (!readBankAt(o.bank, &bank)) return 1;
    return all ? runWavAll(o, bank) : runWavOne(o, bank, n);
}

}  // namespace

void addWavCommand(CLI::App& app) {
    static WavOptions wav;
    CLI::App* w = app.add_subcommand("wav", "Render an effect as the editor plays it to a 16-bit mono WAV file");
    w->add_option("BANK", wav.bank, "The bank file (.SFX)")->required();
    w->add_option("N", wav.effect, "Effect number 0 to 25, or 'all'")->required();
    w->add_option("OUT", wav.out, "The WAV file; with 'all' a directory that receives fxNN.wav")->required();
    w->add_option("--seconds", wav.seconds, kSecondsHelp)->check(secondsValidator());
    w->add_option("--rate", wav.rate, "Sample rate in Hz (default: 49716, the chip's own)")
        ->check(CLI::Range(8000, 192000));
    w->add_option("--emulator", wav.emulator, "The OPL2 emulator: nuked (default), mame or woody")
        ->check(CLI::IsMember({"nuked", "mame", "woody"}));
    w->add_flag("--ac-coupled", wav.acCoupled,
                "Pass the sound through a sound card's output coupling (a high-pass at 5 Hz), as the "
                "editor's audio does; without it the file is the chip's own output");
    addJobsOption(w, &wav.jobs);
    w->footer(
        "The chip is reset, receives the fifteen writes of one play at the start of the first\n"
        "sample, and runs on. Silent means no sample louder than 2 (of 32767). With 'all',\n"
        "effects that make no sound are skipped with a note.");
    registerCommand(w, [] { return runWav(wav); });
}
