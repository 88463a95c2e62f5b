// sfxtool wav: an effect, or every effect of a bank, rendered as the editor
// plays it.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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
#include "tools/sfxtool/render/measure.h"
#include "tools/sfxtool/render/render.h"

namespace {

// What the level of a file is made: the chip's own, a gain, or a peak or
// loudness it is brought to.
struct LevelOptions {
    double gainDb = 0;
    bool normalize = false;
    bool loudness = false;   // the target is a loudness in LUFS, not a peak in dBFS
    double targetDb = -1.0;  // --normalize alone: the peak at -1 dBFS
};

struct WavOptions {
    std::string bank, effect, out;
    double seconds = 0;  // 0: until the sound has ended
    int rate = kOplNativeRateHz;
    std::string emulator = kDefaultEmulator;
    std::string chip = "opl3";
    bool asPlayed = false;   // without 0x01 = 0x20 first
    bool acCoupled = false;  // through the card's output stage
    int jobs = 0;            // 0: every core
    int bits = 16;
    LevelOptions level;
};

// The value of --normalize: empty for -1 dBFS, a number of dBFS for the
// peak, or a number and "LUFS" for the loudness; false when it is neither.
bool parseNormalize(const std::string& text, LevelOptions* level) {
    level->normalize = true;
    if (text.empty()) return true;
    std::string number = text;
    for (const char* unit : {"LUFS", "lufs", "dBFS", "dbfs"}) {
        const size_t n = std::strlen(unit);
        if (number.size() > n && number.compare(number.size() - n, n, unit) == 0) {
            level->loudness = unit[0] == 'L' || unit[0] == 'l';
            number.resize(number.size() - n);
            break;
        }
    }
    char* end = nullptr;
    level->targetDb = std::strtod(number.c_str(), &end);
    return !number.empty() && *end == '\0' && level->targetDb <= 0 && level->targetDb >= (level->loudness ? -70 : -90);
}

// The samples at the level asked for: a gain in dB, or the gain that brings
// the peak (or the loudness) to the target, rounded and kept within full
// scale. *note says what a listener should know (samples clipped, a
// loudness that would have clipped, silence that nothing brings up).
std::vector<int16_t> atLevel(const std::vector<int16_t>& samples, int rateHz, const LevelOptions& level,
                             std::string* note) {
    double gainDb = level.gainDb;
    if (level.normalize) {
        EffectSound sound;
        sound.rateHz = rateHz;
        sound.samples = samples;
        const SoundMeasures m = measureSound(sound);
        if (m.peak == 0 || (level.loudness && !std::isfinite(m.loudnessLufs))) {
            *note = "it is silent: nothing to normalise";
            return samples;
        }
        gainDb = level.loudness ? level.targetDb - m.loudnessLufs : level.targetDb - m.peakDbfs;
        if (level.loudness && m.peakDbfs + gainDb > 0) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "%.1f LUFS would clip: the gain stops with the peak at full scale (%.1f LUFS)",
                          level.targetDb, m.loudnessLufs - m.peakDbfs);
            *note = text;
            gainDb = -m.peakDbfs;
        }
    }
    if (gainDb == 0) return samples;
    const double gain = std::pow(10.0, gainDb / 20);
    std::vector<int16_t> out(samples.size());
    long clipped = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const long v = std::lround(samples[i] * gain);
        clipped += v > 32767 || v < -32768;
        out[i] = static_cast<int16_t>(std::clamp<long>(v, -32768, 32767));
    }
    if (clipped > 0) *note = std::to_string(clipped) + " samples clipped at full scale";
    return out;
}

// The chip's own output, or with --ac-coupled what the card's line out
// gives of it, at the level and the bits asked for.
bool writeWav(const std::string& path, const EffectSound& sound, const WavOptions& o) {
    std::string bytes, error;
    std::vector<int16_t> line;
    if (o.acCoupled) {
        line.resize(sound.samples.size());
        OutputCoupling stage = outputCouplingAt(sound.rateHz);
        coupleSamples(stage, sound.samples.data(), line.data(), line.size());
    }
    std::string note;
    const std::vector<int16_t> out = atLevel(o.acCoupled ? line : sound.samples, sound.rateHz, o.level, &note);
    if (!note.empty()) say("wav", path + ": " + note);
    if (!encodeWavMono(out, sound.rateHz, o.bits, &bytes, &error)) {
        say("wav", "cannot write " + path + ": " + error);
        return false;
    }
    return writeFileAtomically(path, bytes);
}

int runWavOne(const WavOptions& o, const Bank& bank, int n) {
    const EffectRecord& effect = bank[n];
    std::vector<OplWrite> writes = recordWrites(effect);
    EffectSound sound;
    renderWrites(exportWrites(writes, o.asPlayed), chipEmulator(o.emulator, o.chip), o.rate, o.seconds, &sound);
    if (!sound.heard) {
        char length[32];
        std::snprintf(length, sizeof length, "%.3g s", static_cast<double>(sound.samples.size()) / o.rate);
        say("wav", noSoundMessage(n, effect.channel, writes) + "; " + o.out + " holds " + length + " of silence");
    }
    return writeWav(o.out, sound, o) ? 0 : 1;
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
    std::vector<std::vector<OplWrite>> writes, rendered;
    std::vector<bool> skip;
    for (const EffectRecord& r : bank.effects) {
        writes.push_back(recordWrites(r));
        rendered.push_back(exportWrites(writes.back(), o.asPlayed));
        // An effect that cannot start is not rendered at all.
        skip.push_back(!whyWritesAreSilent(writes.back()).empty());
    }
    int written = 0;
    bool failed = false;
    std::string error;
    bool done = renderEach(
        rendered, skip, chipEmulator(o.emulator, o.chip), o.rate, o.seconds, o.jobs,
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
            if (!writeWav(o.out + file, sound, o)) {
                clearProgress();
                failed = true;
                return false;
            }
            ++written;
            return true;
        },
        &error);
    if (!done) {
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
    CLI::App* w = app.add_subcommand("wav", "Render an effect as the editor plays it to a 16- or 8-bit mono WAV file");
    w->add_option("BANK", wav.bank, "The bank file (.SFX)")->required();
    w->add_option("N", wav.effect, "Effect number 0 to 25, or 'all'")->required();
    w->add_option("OUT", wav.out, "The WAV file; with 'all' a directory that receives fxNN.wav")->required();
    w->add_option("--seconds", wav.seconds, kSecondsHelp)->check(secondsValidator());
    w->add_option("--rate", wav.rate, "Sample rate in Hz (default: 49716, the chip's own)")
        ->check(CLI::Range(8000, 192000));
    addEmulatorOptions(w, &wav.emulator, &wav.chip);
    addAsPlayedOption(w, &wav.asPlayed);
    w->add_flag("--ac-coupled", wav.acCoupled,
                "Pass the sound through a sound card's output coupling (a high-pass at 5 Hz), as the "
                "editor's audio does; without it the file is the chip's own output");
    addJobsOption(w, &wav.jobs);
    static std::string normalize;
    CLI::Option* gain = w->add_option("--gain", wav.level.gainDb, "Louder (or with a minus, quieter) by DB decibels")
                            ->check(numberValidator(-90, 60, "gain", "dB"));
    CLI::Option* normal =
        w->add_option("--normalize", normalize,
                      "Bring the peak to DBFS (default -1), or the loudness to a number followed by LUFS "
                      "(-16LUFS), each file on its own")
            ->expected(0, 1);
    gain->excludes(normal);
    w->add_option("--bits", wav.bits, "Bits a sample: 16 (default) or 8")->check(CLI::IsMember({8, 16}));
    w->footer(
        "The chip is reset, receives 0x01 = 0x20 and the fifteen writes of one play at the start\n"
        "of the first sample (with --as-played the fifteen alone), and runs on. Silent means no sample louder than 2 "
        "(of 32767). With 'all',\n"
        "effects that make no sound are skipped with a note. The level is the chip's own\n"
        "(an effect at full level peaks at -18 dBFS) unless --gain or --normalize says otherwise;\n"
        "a loudness is EBU R128's, of the sound heard from both speakers.");
    registerCommand(w, [normal] {
        if (normal->count() > 0 && !parseNormalize(normalize, &wav.level)) {
            say("wav",
                "--normalize takes a peak in dBFS (-1, or -90 to 0) or a loudness in LUFS (-16LUFS, -70 to 0), "
                "not '" +
                    normalize + "'");
            return 2;
        }
        return runWav(wav);
    });
}
