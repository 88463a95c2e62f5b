// sfxtool's exports: WAV, DRO, VGM, SBI and C header, checked against the
// chip's arithmetic, against the formats' layouts and against AdPlug's
// adplay, which plays our DRO and VGM files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <functional>
#include <numbers>
#include <sstream>
#include <csignal>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <climits>
#include <cstring>

#include "files/bank_file.h"
#include "support/file_readers.h"
#include "dos/dos_drive.h"
#include "hosts/headless/headless.h"
#include "sound/effect_table.h"
#include "support/bank_test.h"
#include "support/remove_tree.h"
#include "support/test_support.h"
#include "bank/play_writes.h"
#include "tools/sfxtool/render/measure.h"

namespace {

constexpr int kRate = 49716;
// The default effect: F-number 768, block 5, multiplier 0 (one half).
constexpr double kDefaultPitchHz = 768.0 * kRate / (1 << (20 - 5)) * 0.5;  // 582.6 Hz
constexpr float kSilence = 2.5f / 32768.0f;                                // two steps of a 16-bit sample

// ------------------------------------------------------------ analysis

// The fundamental of x between the two times: the first autocorrelation
// peak that reaches nine tenths of the highest one, refined by a parabola.
double fundamentalHz(const std::vector<float>& x, int rate, double from, double to) {
    size_t a = static_cast<size_t>(from * rate), b = std::min(x.size(), static_cast<size_t>(to * rate));
    int minLag = rate / 4000, maxLag = rate / 40;
    if (b <= a + static_cast<size_t>(maxLag) + 2) return 0;
    size_t n = b - a - static_cast<size_t>(maxLag) - 1;
    std::vector<double> r(static_cast<size_t>(maxLag) + 2, 0.0);
    double e0 = 0;
    for (size_t i = 0; i < n; ++i) e0 += double(x[a + i]) * x[a + i];
    for (int lag = minLag; lag <= maxLag + 1; ++lag) {
        double s = 0, e = 0;
        for (size_t i = 0; i < n; ++i) {
            s += double(x[a + i]) * x[a + i + lag];
            e += double(x[a + i + lag]) * x[a + i + lag];
        }
        r[lag] = e0 > 0 && e > 0 ? s / std::sqrt(e0 * e) : 0;
    }
    double best = *std::max_element(r.begin() + minLag, r.end());
    for (int lag = minLag + 1; lag <= maxLag; ++lag) {
        if (r[lag] < 0.9 * best || r[lag] < r[lag - 1] || r[lag] < r[lag + 1]) continue;
        double d = r[lag - 1] - 2 * r[lag] + r[lag + 1];
        double shift = d != 0 ? 0.5 * (r[lag - 1] - r[lag + 1]) / d : 0;
        return rate / (lag + shift);
    }
    return 0;
}

double rms(const std::vector<float>& x, int rate, double from, double to) {
    size_t a = static_cast<size_t>(from * rate), b = std::min(x.size(), static_cast<size_t>(to * rate));
    double s = 0;
    for (size_t i = a; i < b; ++i) s += double(x[i]) * x[i];
    return b > a ? std::sqrt(s / double(b - a)) : 0;
}

float loudest(const std::vector<float>& x, size_t from, size_t to) {
    float m = 0;
    for (size_t i = from; i < std::min(to, x.size()); ++i) m = std::max(m, std::fabs(x[i]));
    return m;
}

// ------------------------------------------------------------ files

uint32_t le32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(s[at + i]);
    return v;
}
uint16_t le16(const std::string& s, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8);
}

// The (address, value) pairs that `sfxtool regs BANK N` prints.
std::vector<OplWrite> regsOf(const std::string& bank, int n) {
    std::string out;
    EXPECT_EQ(runSfxtool("regs " + bank + " " + std::to_string(n), &out), 0);
    std::vector<OplWrite> writes;
    std::istringstream in(out);
    std::string a, v;
    while (in >> a >> v)
        writes.push_back(
            {static_cast<uint8_t>(std::stoi(a, nullptr, 16)), static_cast<uint8_t>(std::stoi(v, nullptr, 16))});
    return writes;
}

// What an export holds for the writes of a play: first the wave-select
// enable 0x01 = 0x20, or with --as-played in its arguments only the play.
std::vector<OplWrite> exported(const std::vector<OplWrite>& play, const std::string& args) {
    std::vector<OplWrite> writes;
    if (args.find("--as-played") == std::string::npos) writes.push_back({0x01, 0x20});
    writes.insert(writes.end(), play.begin(), play.end());
    return writes;
}

// A text in UTF-16LE, as GD3 strings are held.
std::string utf16(const std::string& ascii) {
    std::string s;
    for (char c : ascii) {
        s += c;
        s += '\0';
    }
    return s;
}

// Every name in the directory, hidden ones included.
std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The type adplay names for a file it plays with args ("" when it does not
// know the file; adplay's status says nothing of that).
std::string adplayType(const std::string& file, const std::string& args = "-O null",
                       const std::string& emulator = "nuked") {
    // Nuked works only in 16-bit stereo; the others take it too.
    std::string cmd = "adplay -e " + emulator + " --stereo --16bit -o " + args + " '" + file + "' 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[512];
    while (p && std::fgets(buf, sizeof buf, p)) out += buf;
    if (p) pclose(p);
    size_t at = out.find("Type  : ");
    if (at == std::string::npos) return "";
    return out.substr(at + 8, out.find('\n', at) - at - 8);
}

// The power of x at a frequency between the two times (Goertzel), as the
// square of the amplitude of its sine there.
double powerAt(const std::vector<float>& x, int rate, double hz, double from, double to) {
    size_t a = static_cast<size_t>(from * rate), b = std::min(x.size(), static_cast<size_t>(to * rate));
    double k = 2 * std::cos(2 * std::numbers::pi * hz / rate), s1 = 0, s2 = 0;
    for (size_t i = a; i < b; ++i) {
        double s0 = x[i] + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    double n = static_cast<double>(b - a);
    return 4 * (s1 * s1 + s2 * s2 - k * s1 * s2) / (n * n);
}

int lineCount(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// A bank line of effect 0 whose channel window reads 9999.
std::string lineWithChannel9999() { return std::string(kDefaultLine0).substr(0, 60) + "9999"; }

class Export : public BankTest {
protected:
    // GAME.SFX for the table exports: the default effect, one on channel
    // 9999 (no channel of the chip) and one of out-of-range values.
    std::string tableBank() {
        std::vector<std::string> lines(26, kZeroLine);
        lines[0] = kDefaultLine0;
        lines[1] = lineWithChannel9999();
        lines[2] = "&H00&H80&HC0&HC8&H00&HB7&H49&H78&H64&H00&HC0&H01&HC8&H11&H3F&H8";
        dir.write("GAME.SFX", bankText(lines));
        return dir.file("GAME.SFX");
    }
    AudioClip clip(const std::string& path) {
        AudioClip c;
        std::string error;
        EXPECT_TRUE(readAudioFile(path, &c, &error)) << path << ": " << error;
        return c;
    }
    // Runs sfxtool in the scratch directory's terms; expects the status.
    std::string tool(const std::string& args, int status = 0) {
        std::string out, err;
        EXPECT_EQ(runSfxtool(args, &out, &err), status) << args << "\n" << err;
        return err;
    }
};

// Sets every field of record n from a seed, within the valid ranges, with
// attack rates of at least 1 so that the effect sounds.
void varied(int n, int seed, int channel) {
    static const int16_t limits[23] = {1,  1,  1,  1,  15,   15, 40, 20, 15, 15, 15, 15,
                                       15, 15, 15, 15, 1023, 7,  1,  7,  8,  3,  3};
    EffectRecord& e = EffectTable[n];
    for (int f = 1; f <= 23; ++f)
        effectField(e, f) = static_cast<int16_t>((seed * 7 + f * 13 + f * f * seed) % (limits[f - 1] + 1));
    e.modAttack = static_cast<int16_t>(1 + seed % 15);
    e.carAttack = static_cast<int16_t>(1 + (seed * 5) % 15);
    e.octave = static_cast<int16_t>(2 + seed % 4);
    e.channel = static_cast<int16_t>(channel);
}

}  // namespace

// ------------------------------------------------------------------ wav

TEST_F(Export, DefaultEffectSoundsAtItsPitchOnEveryEmulatorAndEnds) {
    std::string b = bank("DEF.SFX");
    for (const char* emulator : {"nuked", "mame", "woody"}) {
        SCOPED_TRACE(emulator);
        std::string out = dir.file(std::string(emulator) + ".wav");
        tool("wav " + b + " 0 " + out + " --emulator " + emulator);
        AudioClip c = clip(out);
        EXPECT_TRUE(c.wav);
        EXPECT_EQ(c.rateHz, kRate);
        EXPECT_EQ(c.channels, 1);
        EXPECT_EQ(c.bitsPerSample, 16);
        EXPECT_NEAR(fundamentalHz(c.mono, kRate, 0.05, 0.55), kDefaultPitchHz, kDefaultPitchHz * 0.01);
        double seconds = double(c.mono.size()) / kRate;
        // Decay 9 to sustain level 6, then release 4: about two seconds.
        EXPECT_GT(seconds, 1.5);
        EXPECT_LT(seconds, 3.5);
        size_t hold = static_cast<size_t>(std::lround(0.1 * kRate));
        EXPECT_GT(loudest(c.mono, 0, c.mono.size() - hold), 0.05f);
        EXPECT_LE(loudest(c.mono, c.mono.size() - hold, c.mono.size()), kSilence);
        EXPECT_GT(loudest(c.mono, c.mono.size() - hold - 1, c.mono.size() - hold), kSilence);
    }
}

TEST_F(Export, SilenceLastsOnceTheReleaseHasEnded) {
    std::string b = bank("DEF.SFX");
    tool("wav " + b + " 0 " + dir.file("auto.wav"));
    tool("wav " + b + " 0 " + dir.file("long.wav") + " --seconds 6");
    AudioClip shortOne = clip(dir.file("auto.wav")), longOne = clip(dir.file("long.wav"));
    ASSERT_EQ(longOne.mono.size(), 6u * kRate);
    ASSERT_LT(shortOne.mono.size(), longOne.mono.size());
    // The same run of the chip: the cut one is the start of the long one...
    EXPECT_TRUE(std::equal(shortOne.mono.begin(), shortOne.mono.end(), longOne.mono.begin()));
    // ...and after the end of the sound nothing comes back.
    size_t end = shortOne.mono.size() - static_cast<size_t>(std::lround(0.1 * kRate));
    EXPECT_LE(loudest(longOne.mono, end, longOne.mono.size()), kSilence);
}

// --ac-coupled: the same run of the chip through a card's output coupling.
// The note passes (same length, pitch and level); the level the chip rests
// at once its operators have died away (Nuked: 0 and -1 for each) does not.
TEST_F(Export, AcCoupledPassesTheNoteAndNotTheRestingLevel) {
    std::string b = bank("DEF.SFX");
    tool("wav " + b + " 0 " + dir.file("chip.wav") + " --seconds 4");
    tool("wav " + b + " 0 " + dir.file("line.wav") + " --seconds 4 --ac-coupled");
    AudioClip chip = clip(dir.file("chip.wav")), line = clip(dir.file("line.wav"));
    ASSERT_EQ(line.mono.size(), chip.mono.size());
    EXPECT_NEAR(fundamentalHz(line.mono, kRate, 0.05, 0.55), kDefaultPitchHz, kDefaultPitchHz * 0.01);
    EXPECT_NEAR(loudest(line.mono, 0, static_cast<size_t>(kRate)), loudest(chip.mono, 0, static_cast<size_t>(kRate)),
                0.01);
    // Over the last second the chip's own output sits about a step below
    // zero; the line's swings around zero by a step at most.
    const float step = 1.0f / 32768;
    size_t lastSecond = line.mono.size() - static_cast<size_t>(kRate);
    auto mean = [&](const std::vector<float>& x) {
        double sum = 0;
        for (size_t i = lastSecond; i < x.size(); ++i) sum += x[i];
        return sum / static_cast<double>(x.size() - lastSecond) / step;
    };
    EXPECT_LT(mean(chip.mono), -0.4);
    EXPECT_NEAR(mean(line.mono), 0.0, 0.05);
    EXPECT_LE(loudest(line.mono, lastSecond, line.mono.size()), step);
}

// The chip's own level stays the default; --gain scales every sample,
// --normalize puts the loudest sample at a peak or the sound at an EBU R128
// loudness (never clipping), --bits 8 writes each sample's top 8 bits,
// rounded, unsigned, as 8-bit WAV files hold them. libsndfile reads every
// file back; the header of the 8-bit one is checked byte by byte.
TEST_F(Export, GainNormalizeAndBits) {
    std::string b = bank("DEF.SFX");
    auto wav = [&](const std::string& name, const std::string& args) {
        std::string err = tool("wav " + b + " 0 " + dir.file(name) + " --seconds 1 " + args);
        return std::pair(clip(dir.file(name)), err);
    };
    const AudioClip chip = wav("chip.wav", "").first;
    const float chipPeak = loudest(chip.mono, 0, chip.mono.size());
    EXPECT_NEAR(20 * std::log10(chipPeak), -18.1, 0.3);  // the default effect at full level
    // Twice as loud, sample for sample.
    const AudioClip twice = wav("twice.wav", "--gain 6.0206").first;
    ASSERT_EQ(twice.mono.size(), chip.mono.size());
    for (size_t i = 0; i < chip.mono.size(); i += 97) ASSERT_NEAR(twice.mono[i], 2 * chip.mono[i], 1.0 / 32768) << i;
    // Peaks where they were asked for.
    for (const auto& [args, peakDb] :
         {std::pair("--normalize", -1.0), std::pair("--normalize -6", -6.0), std::pair("--normalize=-12dBFS", -12.0)}) {
        const AudioClip c = wav("peak.wav", args).first;
        EXPECT_NEAR(20 * std::log10(loudest(c.mono, 0, c.mono.size())), peakDb, 0.01) << args;
    }
    // A loudness, measured again on the file as read back.
    auto lufs = [&](const AudioClip& c) {
        EffectSound sound;
        sound.rateHz = c.rateHz;
        for (float v : c.mono) sound.samples.push_back(static_cast<int16_t>(std::lround(v * 32768)));
        return measureSound(sound).loudnessLufs;
    };
    EXPECT_NEAR(lufs(wav("loud.wav", "--normalize -20LUFS").first), -20, 0.1);
    // One that would clip stops at full scale and says so.
    auto [clipped, note] = wav("max.wav", "--normalize -3LUFS");
    EXPECT_NEAR(loudest(clipped.mono, 0, clipped.mono.size()), 32767.0 / 32768, 1.0 / 32768);
    EXPECT_NE(note.find("-3.0 LUFS would clip"), std::string::npos) << note;
    EXPECT_NE(wav("over.wav", "--gain 30").second.find("samples clipped at full scale"), std::string::npos);

    // 8 bits: a PCM WAV of 1 channel, 8 bits a sample, 1 byte a frame.
    const AudioClip eight = wav("eight.wav", "--bits 8").first;
    EXPECT_EQ(eight.bitsPerSample, 8);
    const std::string bytes = dir.read("eight.wav");
    EXPECT_EQ(le16(bytes, 20), 1);  // PCM
    EXPECT_EQ(le16(bytes, 22), 1);  // mono
    EXPECT_EQ(le32(bytes, 24), 49716u);
    EXPECT_EQ(le16(bytes, 32), 1);  // bytes a frame
    EXPECT_EQ(le16(bytes, 34), 8);  // bits a sample
    const size_t data = bytes.find("data");
    ASSERT_NE(data, std::string::npos);
    ASSERT_EQ(le32(bytes, data + 4), chip.mono.size());
    for (size_t i = 0; i < chip.mono.size(); i += 31) {
        const long expected = std::clamp<long>(std::lround(chip.mono[i] * 32768 / 256.0), -128, 127) + 128;
        ASSERT_NEAR(static_cast<uint8_t>(bytes[data + 8 + i]), expected, 1) << i;
    }
    // Usage: one way of setting the level, a target that is one, 8 or 16 bits.
    for (const char* args : {"--gain 3 --normalize", "--normalize loud", "--normalize 3", "--bits 12", "--gain 90"})
        tool("wav " + b + " 0 " + dir.file("no.wav") + " " + args, 2);
    EXPECT_FALSE(dir.exists("no.wav"));
}

TEST_F(Export, LengthsAndRates) {
    std::string b = bank("LEN.SFX", [] {
        // 1: release 0 holds the sustain level for ever.
        EffectTable[1] = EffectTable[0];
        EffectTable[1].modRelease = EffectTable[1].carRelease = 0;
        // 2: the slowest attack, in the lowest octave: nothing is heard for
        // a while, and yet the sound is not cut before it starts.
        EffectTable[2] = EffectTable[0];
        EffectTable[2].modAttack = EffectTable[2].carAttack = 1;
        EffectTable[2].octave = 0;
    });
    struct Case {
        std::string args;
        int rate;
        double minSeconds, maxSeconds;
    } cases[] = {
        {"1 OUT", kRate, 10.0, 10.0},
        {"2 OUT", kRate, 2.0, 10.0},
        {"0 OUT --seconds 0.5", kRate, 0.5, 0.5},
        {"0 OUT --seconds 1 --rate 22050", 22050, 1.0, 1.0},
        {"0 OUT --rate 44100", 44100, 1.5, 3.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        std::string args = c.args;
        std::string out = dir.file("len.wav");
        args.replace(args.find("OUT"), 3, out);
        tool("wav " + b + " " + args);
        AudioClip a = clip(out);
        EXPECT_EQ(a.rateHz, c.rate);
        double seconds = double(a.mono.size()) / c.rate;
        EXPECT_GE(seconds, c.minSeconds - 0.5 / c.rate);
        EXPECT_LE(seconds, c.maxSeconds + 0.5 / c.rate);
        if (args[0] == '0') {
            EXPECT_NEAR(fundamentalHz(a.mono, c.rate, 0.05, 0.5), kDefaultPitchHz, kDefaultPitchHz * 0.01);
        }
        if (args[0] == '2') {
            size_t firstLoud = 0;
            while (firstLoud < a.mono.size() && std::fabs(a.mono[firstLoud]) <= kSilence) ++firstLoud;
            EXPECT_GT(firstLoud, static_cast<size_t>(0.1 * kRate));  // silent longer than 0.1 s at first
            EXPECT_LT(firstLoud, a.mono.size());
        }
    }
}

TEST_F(Export, AllWritesTheEffectsThatSoundAndSkipsTheRest) {
    std::string b = bank("ALL.SFX", [] {
        varied(3, 3, 4);
        varied(17, 17, 8);
    });
    std::string out = dir.file("fx");
    std::string err = tool("wav " + b + " all " + out + " --seconds 0.5");
    EXPECT_EQ(filesIn(out), (std::vector<std::string>{"fx00.wav", "fx03.wav", "fx17.wav"}));
    EXPECT_EQ(lineCount(err), 23) << err;
    EXPECT_NE(err.find("skipped: effect 1 plays nothing"), std::string::npos) << err;
    // Each file is the one the single command makes.
    tool("wav " + b + " 17 " + dir.file("one.wav") + " --seconds 0.5");
    EXPECT_EQ(dir.read("fx/fx17.wav"), dir.read("one.wav"));
    // Into a file that is not a directory: a failure, said in one line.
    dir.write("plain", "x");
    err = tool("wav " + b + " all " + dir.file("plain"), 1);
    EXPECT_EQ(lineCount(err), 1);
    EXPECT_NE(err.find("plain"), std::string::npos);
}

// On every core 'wav all', 'info' and 'sheet' write what they write on one:
// each file byte for byte, the same notes and lines in the same order, on every
// emulator (MAME's and Woody's chips render in worker processes). The
// effects of the bank all differ and last from a moment to the ten seconds
// of a note that never ends, so they are done out of their order; one cannot
// start and one is on no channel of the chip.
class OnEveryCore : public Export, public ::testing::WithParamInterface<const char*> {
protected:
    std::string variedBank(bool oneHoldsForEver = true) {
        return bank("CORES.SFX", [oneHoldsForEver] {
            for (int n = 0; n < 26; ++n) varied(n, n + 1, n % 9);
            EffectTable[4].carAttack = EffectTable[4].modAttack = 0;  // cannot start
            EffectTable[11].channel = 12;                             // not a channel of the chip
            if (!oneHoldsForEver) return;
            EffectTable[20].carSustain = 0;  // holds for ever
            EffectTable[20].carDecay = 0;
            EffectTable[20].carRelease = 0;
        });
    }
};

TEST_P(OnEveryCore, TheWavsAreWhatOneCoreMakes) {
    const std::string b = variedBank();
    const std::string emulator = GetParam();
    std::string out[2], err[2];
    for (int i = 0; i < 2; ++i) {
        out[i] = dir.file(emulator + (i ? "-8" : "-1"));
        err[i] = tool("wav " + b + " all " + out[i] + " --emulator " + emulator + (i ? " --jobs 8" : " --jobs 1"));
    }
    EXPECT_EQ(err[0], err[1]);
    EXPECT_NE(err[0].find("skipped: effect 4 plays nothing"), std::string::npos) << err[0];
    std::vector<std::string> files = filesIn(out[0]);
    EXPECT_EQ(files.size(), 24u);
    ASSERT_EQ(files, filesIn(out[1]));
    for (const std::string& f : files) EXPECT_EQ(dir.read(emulator + "-1/" + f), dir.read(emulator + "-8/" + f)) << f;
}

INSTANTIATE_TEST_SUITE_P(Emulators, OnEveryCore, ::testing::Values("nuked", "mame", "woody"));

TEST_F(OnEveryCore, InfoIsWhatOneCoreSays) {
    const std::string b = variedBank();
    std::string text[2], json[2];
    for (int i = 0; i < 2; ++i) {
        const std::string jobs = i ? " --jobs 8" : " --jobs 1";
        EXPECT_EQ(runSfxtool("info " + b + jobs, &text[i]), 0);
        EXPECT_EQ(runSfxtool("info " + b + " --json" + jobs, &json[i]), 0);
    }
    EXPECT_EQ(text[0], text[1]);
    EXPECT_EQ(json[0], json[1]);
    EXPECT_NE(text[0].find("effect 25 on channel 7"), std::string::npos);
}

// (Drawing a ten-second sound twice would take most of the time of the
// test; its effects last from none to a few seconds.)
TEST_F(OnEveryCore, TheSheetIsWhatOneCoreDraws) {
    const std::string b = variedBank(false);
    tool("sheet " + b + " " + dir.file("sheet1.svg") + " --jobs 1");
    tool("sheet " + b + " " + dir.file("sheet8.svg") + " --jobs 8");
    EXPECT_EQ(dir.read("sheet1.svg"), dir.read("sheet8.svg"));
}

// The progress on a terminal, and a failure half-way, are the same too:
// the effects before the one that cannot be written are written, none
// after it.
TEST_F(Export, OnEveryCoreProgressAndFailuresAreWhatOneCoreMakes) {
    std::string b = bank("CORES.SFX", [] {
        for (int n = 0; n < 26; ++n) varied(n, n + 1, n % 9);
    });
    if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no 'script' to give sfxtool a terminal";
    std::string shown[2];
    for (int i = 0; i < 2; ++i) {
        const std::string log = dir.file("tty" + std::to_string(i));
        const std::string command = std::string(SFXTOOL_PATH) + " wav " + b + " all " +
                                    dir.file("p" + std::to_string(i)) + " --seconds 0.3 --jobs " + (i ? "8" : "1");
        ASSERT_EQ(std::system(("script -qec '" + command + "' /dev/null > " + log + " 2>&1").c_str()), 0);
        shown[i] = dir.read("tty" + std::to_string(i));
    }
    EXPECT_NE(shown[0].find("\rsfxtool wav: effect 25 (26 of 26)"), std::string::npos) << shown[0];
    EXPECT_EQ(shown[0], shown[1]);

    std::string err[2];
    for (int i = 0; i < 2; ++i) {
        const std::string out = dir.file("f");
        removeTree(out);
        mkdir(out.c_str(), 0755);
        mkdir((out + "/fx09.wav").c_str(), 0755);  // in the way of effect 9
        err[i] = tool("wav " + b + " all " + out + " --jobs " + (i ? "8" : "1"), 1);
        std::vector<std::string> files = filesIn(out);
        EXPECT_EQ(files.size(), 10u);  // fx00.wav to fx08.wav, and the directory
        EXPECT_EQ(files.back(), "fx09.wav");
    }
    EXPECT_EQ(err[0], err[1]);
    EXPECT_EQ(lineCount(err[0]), 1) << err[0];
}

// A worker process of 'wav all' killed while the effects are rendered (by
// the user, or by the system for want of memory) ends the command with
// status 1 and the reason, never with a hang. Only MAME and Woody render in
// worker processes.
TEST_F(Export, AKilledWorkerEndsWavAllWithTheReason) {
    std::string b = bank("KILL.SFX", [] {
        for (int n = 0; n < 26; ++n) varied(n, n + 1, n % 9);
    });
    for (const char* emulator : {"mame", "woody"}) {
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(std::string(emulator) + " round " + std::to_string(round));
            const std::string out = dir.file(std::string(emulator) + std::to_string(round));
            SfxtoolProcess tool({"wav", b, "all", out, "--seconds", "60", "--emulator", emulator, "--jobs", "4"},
                                dir.file("err"));
            // Once the first file is there: while the effects are handed
            // over, and the workers render the next ones.
            std::vector<pid_t> workers;
            ASSERT_TRUE(waitUntil(
                [&] {
                    struct stat st;
                    return stat((out + "/fx00.wav").c_str(), &st) == 0 &&
                           (workers = childProcessesOf(tool.pid())).size() == 4;
                },
                60));
            // A different worker each round: the first, one in the middle, the last.
            kill(workers[static_cast<size_t>(round) * 3 / 2], SIGKILL);
            EXPECT_EQ(tool.wait(120), 1) << "-1 is a hang";
            const std::string err = dir.read("err");
            EXPECT_EQ(err, "sfxtool wav: cannot render the effects: a worker process ended before its work was done\n");
        }
    }
}

// Ctrl+C (SIGINT) or SIGTERM while 'wav all' writes a file: the command
// ends by the signal, and the temporary file it was writing is gone.
// (Before, a partial hidden file was left, until a write of the same name a
// minute later.) The signal is sent the moment the temporary file appears,
// with files of 30 MB that take a while to write; a round in which the file
// was gone already by then proves nothing and is done again.
TEST_F(Export, AStopSignalDuringWavAllLeavesNoTemporaryFile) {
    std::string b = bank("STOP.SFX", [] {
        for (int n = 0; n < 26; ++n) varied(n, n + 1, n % 9);
    });
    for (int signal : {SIGINT, SIGTERM}) {
        int proved = 0;
        for (int round = 0; round < 20 && proved < 3; ++round) {
            SCOPED_TRACE(std::string(strsignal(signal)) + ", round " + std::to_string(round));
            const std::string out = dir.file("stop" + std::to_string(signal) + "-" + std::to_string(round));
            ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
            int watch = inotify_init1(IN_CLOEXEC);
            ASSERT_GE(watch, 0);
            ASSERT_GE(inotify_add_watch(watch, out.c_str(), IN_CREATE), 0);
            SfxtoolProcess tool({"wav", b, "all", out, "--seconds", "300", "--emulator", "woody", "--jobs", "2"},
                                dir.file("err"));
            // The first file made in the directory: a temporary file.
            alignas(inotify_event) char event[sizeof(inotify_event) + NAME_MAX + 1];
            pollfd p{watch, POLLIN, 0};
            ASSERT_EQ(poll(&p, 1, 60000), 1) << "no file was made";
            ASSERT_GT(read(watch, event, sizeof event), 0);
            const std::string temp = out + "/" + reinterpret_cast<inotify_event*>(event)->name;
            struct stat st;
            const bool during = stat(temp.c_str(), &st) == 0;
            kill(tool.pid(), signal);
            EXPECT_EQ(tool.wait(60), 128 + signal);
            close(watch);
            if (!during || stat(temp.c_str(), &st) != 0) {
                proved += during ? 1 : 0;
                continue;
            }
            ADD_FAILURE() << temp << " is left";
            ++proved;
        }
        EXPECT_EQ(proved, 3) << "the signal never came while a file was written";
    }
}

TEST_F(Export, AnEffectThatPlaysNothingSaysSo) {
    std::vector<std::string> lines(26, kZeroLine);
    lines[0] = lineWithChannel9999();
    dir.write("CH.SFX", bankText(lines));
    std::string b = dir.file("CH.SFX");

    std::string err = tool("wav " + b + " 0 " + dir.file("c.wav"));
    EXPECT_NE(err.find("effect 0 plays nothing: its channel 9999 is not"), std::string::npos) << err;
    AudioClip c = clip(dir.file("c.wav"));
    EXPECT_NEAR(double(c.mono.size()) / kRate, 0.1, 0.001);
    EXPECT_LE(loudest(c.mono, 0, c.mono.size()), kSilence);
    err = tool("wav " + b + " 1 " + dir.file("z.wav"));
    EXPECT_NE(err.find("effect 1 plays nothing"), std::string::npos) << err;
    EXPECT_NE(err.find("attack rate"), std::string::npos) << err;

    for (const char* format : {"dro", "vgm"}) {
        std::string file = dir.file(std::string("c.") + format);
        err = tool(std::string(format) + " " + b + " 0 " + file);
        EXPECT_NE(err.find("channel 9999"), std::string::npos) << err;
        std::string bytes = dir.read(std::string("c.") + format);
        // Only the wave-select enable, then the wait.
        if (format[0] == 'd') {
            EXPECT_EQ(bytes.substr(25, 2), std::string("\x01\x01", 2)) << "one register in the codemap: 0x01";
        } else {
            EXPECT_EQ(bytes.substr(0x80, 4), std::string("\x5A\x01\x20\x61", 4));
        }
    }
    tool("header " + b + " " + dir.file("c.h"));
    EXPECT_NE(dir.read("c.h").find("{9999, 0, 0, {{0x00, 0x00}}}"), std::string::npos);
}

// ------------------------------------------------------------ dro, vgm

TEST_F(Export, DroHoldsThePlayAndThePause) {
    std::string b = bank("D.SFX", [] { varied(5, 5, 4); });
    struct Case {
        std::string args;
        uint32_t ms;  // 0: the length of the wav
    } cases[] = {{"", 0},
                 {" --seconds 0.25", 250},
                 {" --seconds 70", 70000},
                 {" --as-played", 0},
                 {" --seconds 0.25 --as-played", 250}};
    tool("wav " + b + " 5 " + dir.file("d.wav"));
    uint32_t wavMs = static_cast<uint32_t>(std::ceil(clip(dir.file("d.wav")).mono.size() * 1000.0 / kRate));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        tool("dro " + b + " 5 " + dir.file("d.dro") + c.args);
        std::string s = dir.read("d.dro");
        ASSERT_GE(s.size(), 26u);
        EXPECT_EQ(s.substr(0, 8), "DBRAWOPL");
        EXPECT_EQ(le16(s, 8), 2);  // version 2.0
        EXPECT_EQ(le16(s, 10), 0);
        uint32_t pairs = le32(s, 12), ms = le32(s, 16);
        EXPECT_EQ(ms, c.ms ? c.ms : wavMs);
        EXPECT_EQ(s[20], 0);  // OPL2
        EXPECT_EQ(s[21], 0);  // interleaved
        EXPECT_EQ(s[22], 0);  // not compressed
        uint8_t shortDelay = static_cast<uint8_t>(s[23]), longDelay = static_cast<uint8_t>(s[24]);
        size_t codemapLength = static_cast<uint8_t>(s[25]);
        ASSERT_EQ(s.size(), 26 + codemapLength + 2 * pairs);
        std::vector<OplWrite> writes;
        uint32_t delay = 0;
        for (size_t p = 26 + codemapLength; p < s.size(); p += 2) {
            uint8_t index = static_cast<uint8_t>(s[p]), value = static_cast<uint8_t>(s[p + 1]);
            if (index == shortDelay)
                delay += value + 1u;
            else if (index == longDelay)
                delay += (value + 1u) * 256;
            else {
                ASSERT_LT(index, codemapLength);
                EXPECT_EQ(delay, 0u) << "every write comes first";
                writes.push_back({static_cast<uint8_t>(s[26 + index]), value});
            }
        }
        EXPECT_EQ(writes, exported(regsOf(b, 5), c.args));
        EXPECT_EQ(delay, ms);
    }
}

TEST_F(Export, VgmHoldsThePlayTheWaitAndTheTag) {
    std::string b = bank("V.SFX", [] { varied(5, 5, 6); });
    for (double seconds : {3.0, 735.0 / 44100, 882.0 / 44100, 100.0, -3.0}) {
        SCOPED_TRACE(seconds);
        // A negative length stands for the same length --as-played.
        std::string asPlayed = seconds < 0 ? " --as-played" : "";
        seconds = std::fabs(seconds);
        char arg[32];
        std::snprintf(arg, sizeof arg, "%.9g", seconds);
        tool("vgm " + b + " 5 " + dir.file("v.vgm") + " --seconds " + arg + asPlayed);
        std::string s = dir.read("v.vgm");
        ASSERT_GE(s.size(), 0x80u);
        EXPECT_EQ(s.substr(0, 4), "Vgm ");
        EXPECT_EQ(le32(s, 0x04), s.size() - 4);
        EXPECT_EQ(le32(s, 0x08), 0x151u);
        EXPECT_EQ(le32(s, 0x50), 3579545u);
        EXPECT_EQ(le32(s, 0x1C), 0u);  // no loop
        uint32_t samples = le32(s, 0x18);
        EXPECT_EQ(samples, static_cast<uint32_t>(std::lround(seconds * 44100)));
        size_t p = 0x34 + le32(s, 0x34), gd3 = 0x14 + le32(s, 0x14);
        ASSERT_EQ(p, 0x80u);
        std::vector<OplWrite> writes;
        uint32_t waited = 0;
        bool ended = false;
        while (p < gd3 && !ended) {
            uint8_t cmd = static_cast<uint8_t>(s[p]);
            if (cmd == 0x5A) {
                EXPECT_EQ(waited, 0u) << "every write comes first";
                writes.push_back({static_cast<uint8_t>(s[p + 1]), static_cast<uint8_t>(s[p + 2])});
                p += 3;
            } else if (cmd == 0x61) {
                waited += le16(s, p + 1);
                p += 3;
            } else if (cmd == 0x62 || cmd == 0x63) {
                waited += cmd == 0x62 ? 735 : 882;
                ++p;
            } else if (cmd >= 0x70 && cmd <= 0x7F) {
                waited += cmd - 0x70 + 1u;
                ++p;
            } else {
                ASSERT_EQ(cmd, 0x66) << "at " << p;
                ended = true;
                ++p;
            }
        }
        EXPECT_TRUE(ended);
        EXPECT_EQ(p, gd3);
        EXPECT_EQ(waited, samples);
        EXPECT_EQ(writes, exported(regsOf(b, 5), asPlayed));
        ASSERT_EQ(s.substr(gd3, 4), "Gd3 ");
        EXPECT_EQ(le32(s, gd3 + 4), 0x100u);
        EXPECT_EQ(le32(s, gd3 + 8), s.size() - gd3 - 12);
        std::string tag = s.substr(gd3 + 12);
        EXPECT_EQ(tag.substr(0, 18), utf16("Effect 5") + std::string(2, '\0'));
        EXPECT_NE(tag.find(utf16("V.SFX")), std::string::npos);
    }
}

// The same tone from adplay (AdPlug, with the same Nuked OPL3) playing our
// capture as from our own render.
TEST_F(Export, AdplayPlaysOurCapturesLikeOurWav) {
    ASSERT_EQ(std::system("command -v adplay >/dev/null"), 0) << "adplay is missing: run scripts/install-deps";
    std::string b = bank("P.SFX", [] {
        // 7: frequency modulation with feedback, on channel 5.
        EffectTable[7] = EffectTable[0];
        EffectRecord& e = EffectTable[7];
        e.connection = 0;
        e.feedback = 3;
        e.modMultiplier = 2;
        e.carMultiplier = 1;
        e.modAttenuation = 20;
        e.frequencyNumber = 580;
        e.octave = 4;
        e.channel = 5;
    });
    for (int n : {0, 7}) {
        tool("wav " + b + " " + std::to_string(n) + " " + dir.file("ours.wav") + " --seconds 1.5");
        AudioClip ours = clip(dir.file("ours.wav"));
        double pitch = fundamentalHz(ours.mono, kRate, 0.1, 0.6);
        double level = rms(ours.mono, kRate, 0.1, 1.0);
        ASSERT_GT(pitch, 0);
        ASSERT_GT(level, 0.01);
        for (const char* format : {"dro", "vgm"}) {
            SCOPED_TRACE(std::string(format) + " of effect " + std::to_string(n));
            std::string capture = dir.file(std::string("p.") + format), rendered = dir.file("adplay.wav");
            tool(std::string(format) + " " + b + " " + std::to_string(n) + " " + capture + " --seconds 1.5");
            EXPECT_EQ(adplayType(capture, "-f 49716 -O disk -d " + rendered),
                      format[0] == 'd' ? "DOSBox Raw OPL v2.0" : "Video Game Music 1.51 (OPL2)");
            AudioClip theirs = clip(rendered);
            ASSERT_EQ(theirs.rateHz, kRate);
            ASSERT_GT(theirs.mono.size(), static_cast<size_t>(kRate));
            EXPECT_NEAR(fundamentalHz(theirs.mono, kRate, 0.1, 0.6), pitch, pitch * 0.01);
            double ratio = rms(theirs.mono, kRate, 0.1, 1.0) / level;
            EXPECT_GT(ratio, 0.8);
            EXPECT_LT(ratio, 1.25);
        }
    }
}

// Wave form 2 (|sin|) puts all of a note's energy at twice its frequency.
// An OPL2 plays it only after 0x01 = 0x20, which the exports write first:
// adplay's MAME core (satoh, an OPL2) then gives |sin| as Nuked OPL3 does;
// --as-played leaves the write out, and satoh plays a sine, while the OPL3
// needs no such bit.
TEST_F(Export, WaveFormsSurviveOnAnOpl2PlayerUnlessAsPlayed) {
    ASSERT_EQ(std::system("command -v adplay >/dev/null"), 0) << "adplay is missing: run scripts/install-deps";
    std::string b = bank("W.SFX", [] {
        // The carrier alone (the modulator never starts), held at full level:
        // F-number 344, block 4: 344 * 49716 / 2^16 = 260.97 Hz.
        EffectRecord& e = EffectTable[0];
        e = EffectRecord{};
        e.carAttack = 15;
        e.carSustain = 1;
        e.carMultiplier = 1;
        e.frequencyNumber = 344;
        e.octave = 4;
        e.carWaveForm = 2;
    });
    const double f = 344.0 * kRate / (1 << 16);
    struct Case {
        const char* emulator;
        bool asPlayed;
        bool absSine;  // |sin|: energy at 2f, none at f; else a sine
    } cases[] = {
        {"nuked", false, true},
        {"satoh", false, true},
        {"nuked", true, true},
        {"satoh", true, false},
    };
    for (const char* format : {"dro", "vgm"})
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << format << " " << c.emulator << (c.asPlayed ? " --as-played" : ""));
            std::string capture = dir.file(std::string("w.") + format), rendered = dir.file("w.wav");
            tool(std::string(format) + " " + b + " 0 " + capture + " --seconds 1" + (c.asPlayed ? " --as-played" : ""));
            ASSERT_NE(adplayType(capture, "-f 49716 -O disk -d " + rendered, c.emulator), "");
            AudioClip a = clip(rendered);
            double atF = powerAt(a.mono, a.rateHz, f, 0.1, 0.9), at2F = powerAt(a.mono, a.rateHz, 2 * f, 0.1, 0.9);
            ASSERT_GT(atF + at2F, 1e-4) << "nothing heard";
            if (c.absSine)
                EXPECT_GT(at2F, 100 * atF);
            else
                EXPECT_GT(atF, 100 * at2F);
        }
}

// ------------------------------------------------------------------ sbi

TEST_F(Export, SbiOfTheDefaultEffect) {
    std::string b = bank("DEF.SFX");
    tool("sbi export " + b + " 0 " + dir.file("d.sbi"));
    std::string s = dir.read("d.sbi");
    ASSERT_EQ(s.size(), 52u);
    EXPECT_EQ(s.substr(0, 4), "SBI\x1A");
    EXPECT_EQ(s.substr(4, 32), std::string("DEF.SFX effect 0") + std::string(16, '\0'));
    EXPECT_EQ(s.substr(36), std::string("\x80\xC0\x00\x00\xB7\x49\x78\x64\x00\x00\x01\0\0\0\0\0", 16));
    tool("sbi export " + b + " 0 " + dir.file("n.sbi") + " --name 'Laser blast'");
    EXPECT_EQ(dir.read("n.sbi").substr(4, 12), std::string("Laser blast") + '\0');
    tool("sbi export " + b + " 0 " + dir.file("x.sbi") + " --name " + std::string(32, 'x'), 2);
    EXPECT_FALSE(dir.exists("x.sbi"));
}

TEST_F(Export, SbiExportThenImportGivesBackTheEffect) {
    std::string a = bank("A.SFX", [] {
        for (int n = 0; n < 26; ++n) varied(n, n + 1, n % 9);
    });
    EffectRecord source[26];
    std::copy(std::begin(EffectTable), std::end(EffectTable), source);
    std::string b = bank("B.SFX", [] {
        for (int n = 0; n < 26; ++n) varied(n, 40 + n, 8 - n % 9);
    });
    EffectRecord target[26];
    std::copy(std::begin(EffectTable), std::end(EffectTable), target);
    for (int n = 0; n < 26; ++n) {
        tool("sbi export " + a + " " + std::to_string(n) + " " + dir.file("i.sbi"));
        tool("sbi import " + dir.file("i.sbi") + " " + b + " " + std::to_string((n + 3) % 26));
    }
    ASSERT_TRUE(loadBank("B.SFX"));
    for (int n = 0; n < 26; ++n)
        EXPECT_EQ(EffectTable[(n + 3) % 26], importedInto(source[n], target[(n + 3) % 26])) << n;
    // And the instrument written back out is the same file.
    tool("sbi export " + b + " 3 " + dir.file("back.sbi") + " --name 'A.SFX effect 0'");
    tool("sbi export " + a + " 0 " + dir.file("i.sbi"));
    EXPECT_EQ(dir.read("back.sbi"), dir.read("i.sbi"));
}

TEST_F(Export, SbiImportLeavesOutWhatAnEffectCannotHold) {
    std::string b = bank("B.SFX");
    const EffectRecord before = EffectTable[4];
    std::string sbi = std::string("SBI\x1A", 4) + std::string(32, '\0');
    // Modulator 0x20: tremolo, vibrato, EG type, KSR, multiplier 1; carrier
    // KSR and multiplier 15; key-scale levels 3 and 2; OPL3 wave 5; OPL3
    // output bits with feedback 5 and connection 1.
    sbi += std::string("\xF1\x1F\xC5\x8A\x93\x5C\x27\xE1\x05\x02\x3B", 11) + std::string(5, '\0');
    dir.write("in.sbi", sbi);
    std::string err = tool("sbi import " + dir.file("in.sbi") + " " + b + " 4");
    for (const char* what : {"EG type", "key-scale rate", "key-scale level", "wave forms", "OPL3 output"})
        EXPECT_NE(err.find(what), std::string::npos) << what << " in " << err;
    EXPECT_EQ(lineCount(err), 1);
    ASSERT_TRUE(loadBank("B.SFX"));
    const EffectRecord& e = EffectTable[4];
    EXPECT_EQ(
        (std::vector<int>{e.modTremolo, e.modVibrato, e.modMultiplier, e.carTremolo, e.carVibrato, e.carMultiplier}),
        (std::vector<int>{1, 1, 1, 0, 0, 15}));
    EXPECT_EQ((std::vector<int>{e.modAttenuation, e.carAttenuation, e.modAttack, e.modDecay, e.carAttack, e.carDecay}),
              (std::vector<int>{5, 10, 9, 3, 5, 12}));
    EXPECT_EQ((std::vector<int>{e.modSustain, e.modRelease, e.carSustain, e.carRelease}),
              (std::vector<int>{2, 7, 14, 1}));
    EXPECT_EQ((std::vector<int>{e.modWaveForm, e.carWaveForm, e.feedback, e.connection}),
              (std::vector<int>{1, 2, 5, 1}));
    EXPECT_EQ((std::vector<int>{e.frequencyNumber, e.octave, e.channel}),
              (std::vector<int>{before.frequencyNumber, before.octave, before.channel}));
}

TEST_F(Export, SbiImportRefusesWhatIsNotAnInstrument) {
    std::string b = bank("B.SFX", [] { varied(2, 2, 1); });
    const std::string original = dir.read("B.SFX");
    dir.write("wrong.sbi", "IBK\x1A" + std::string(48, '\0'));
    dir.write("short.sbi", "SBI\x1A" + std::string(20, '\0'));
    mkdir(dir.file("folder.sbi").c_str(), 0755);
    for (const char* name : {"wrong.sbi", "short.sbi", "missing.sbi", "folder.sbi"}) {
        SCOPED_TRACE(name);
        std::string err = tool("sbi import " + dir.file(name) + " " + b + " 2", 1);
        EXPECT_EQ(lineCount(err), 1) << err;
        EXPECT_NE(err.find(name), std::string::npos) << err;
        EXPECT_EQ(dir.read("B.SFX"), original);
    }
}

// "SBI" 0x1D (JuceOPLVSTi writes it) is the same instrument: it is read,
// with a note; any other signature is refused.
TEST_F(Export, SbiWithTheSignatureVariantImportsWithANote) {
    std::string a = bank("A.SFX", [] { varied(6, 6, 2); });
    std::string b = bank("B.SFX");
    tool("sbi export " + a + " 6 " + dir.file("a.sbi"));
    std::string variant = dir.read("a.sbi");
    variant[3] = '\x1D';
    dir.write("v.sbi", variant);
    std::string err = tool("sbi import " + dir.file("v.sbi") + " " + b + " 4");
    EXPECT_EQ(lineCount(err), 1) << err;
    EXPECT_NE(err.find("note: " + dir.file("v.sbi")), std::string::npos) << err;
    EXPECT_NE(err.find("0x1D"), std::string::npos) << err;
    tool("sbi import " + dir.file("a.sbi") + " " + b + " 5");
    ASSERT_TRUE(loadBank("B.SFX"));
    // Slots 4 and 5 were alike (empty): they hold the same instrument now.
    EXPECT_EQ(EffectTable[4], EffectTable[5]);
    EXPECT_EQ(EffectTable[4].carAttack, 1 + (6 * 5) % 15);
    variant[3] = '\x1B';
    dir.write("w.sbi", variant);
    err = tool("sbi import " + dir.file("w.sbi") + " " + b + " 4", 1);
    EXPECT_NE(err.find("not an SBI instrument"), std::string::npos) << err;
}

// What `sbi import --help` says of the bits it leaves out, checked against
// what a bank file holds and what a play of it writes.
TEST_F(Export, SbiImportHelpSaysWhatABankFileKeeps) {
    std::string help;
    ASSERT_EQ(runSfxtool("sbi import --help", &help), 0);
    // One line of the help's footer, the line breaks taken out.
    std::string text;
    for (char c : help) text += c == '\n' ? ' ' : c;
    for (const char* said :
         {"The EG-type (sustain) and KSR bits of 0x20 and the OPL3 bits of 0xC0 are left out: a play "
          "always writes them as 0, and a bank file cannot hold them.",
          "The key-scale level bits of 0x40 and wave forms above 3 are left out too, since the "
          "editor's controls do not reach them (a bank file could hold them)."})
        EXPECT_NE(text.find(said), std::string::npos) << said << "\nin\n" << help;
    // A hand-edited line: 0x20 = 0xF1 (EG type and KSR set), 0x40 = 0xC5
    // (key-scale level 3), 0xC0 = 0xF1 (OPL3 output bits), 0xE0 = 0x05 (an
    // OPL3 wave form).
    std::vector<std::string> lines(26, kZeroLine);
    lines[0] = "&H00&HF1&HC0&HC5&H00&HB7&H49&H78&H64&H00&HC0&HF1&H05&H00&H37&H0";
    dir.write("H.SFX", bankText(lines));
    std::vector<OplWrite> w = regsOf(dir.file("H.SFX"), 0);
    ASSERT_EQ(w.size(), 15u);
    EXPECT_EQ(w[1], (OplWrite{0x20, 0xC1})) << "EG type and KSR are not kept";
    EXPECT_EQ(w[11], (OplWrite{0xC0, 0x01})) << "the OPL3 bits of 0xC0 are not kept";
    EXPECT_EQ(w[3], (OplWrite{0x40, 0xC5})) << "the key-scale level is kept";
    EXPECT_EQ(w[12], (OplWrite{0xE0, 0x05})) << "the wave form above 3 is kept";
}

// ------------------------------------------------------------------ header

TEST_F(Export, HeaderCompilesAndHoldsTheWritesOfEveryEffect) {
    std::string b = tableBank();
    // The program writes the init pairs, where the header has them, and
    // then every effect's pairs.
    dir.write(
        "main.c",
        "#include <stdio.h>\n#include \"fx.h\"\n"
        "int main(void) {\n  int n, i;\n"
        "#ifdef MY_FX_INIT_COUNT\n"
        "  for (i = 0; i < MY_FX_INIT_COUNT; i++)\n"
        "    printf(\"init %02X %02X\\n\", my_fx_init[i][0], my_fx_init[i][1]);\n"
        "#endif\n"
        "  for (n = 0; n < MY_FX_EFFECTS; n++)\n"
        "    for (i = 0; i < my_fx[n].count; i++)\n"
        "      printf(\"%d %d %02X %02X\\n\", n, my_fx[n].channel, my_fx[n].writes[i][0], my_fx[n].writes[i][1]);\n"
        "  return 0;\n}\n");
    std::string effects;
    initEffectTable();
    ASSERT_TRUE(loadBank("GAME.SFX"));
    for (int n = 0; n < 26; ++n)
        for (const OplWrite& w : regsOf(b, n)) {
            char line[32];
            std::snprintf(line, sizeof line, "%d %d %02X %02X\n", n, EffectTable[n].channel, w.reg, w.value);
            effects += line;
        }
    for (const std::string& asPlayed : {std::string(), std::string(" --as-played")}) {
        SCOPED_TRACE(asPlayed);
        tool("header " + b + " " + dir.file("fx.h") + " --name my_fx" + asPlayed);
        std::string cc =
            "cc -std=c89 -pedantic -Wall -Wextra -Werror -o " + dir.file("main") + " " + dir.file("main.c");
        ASSERT_EQ(std::system(cc.c_str()), 0) << dir.read("fx.h");
        ASSERT_EQ(std::system((dir.file("main") + " > " + dir.file("main.out")).c_str()), 0);
        EXPECT_EQ(dir.read("main.out"), (asPlayed.empty() ? "init 01 20\n" : "") + effects);
        EXPECT_NE(dir.read("fx.h").find("{9999, 0,"), std::string::npos);
    }

    tool("header " + b + " " + dir.file("game.h"));
    EXPECT_NE(dir.read("game.h").find("static SFX_CONST struct game_effect game[26]"), std::string::npos);
    for (const char* bad : {"int", "9lives", "a-b", "'two words'", "class", "new", "bool", "main", "and", "nullptr",
                            "complex", "_X", "_x", "__y", "a__b", "x_", "Vgm__"}) {
        SCOPED_TRACE(bad);
        std::string err = tool("header " + b + " " + dir.file("bad.h") + " --name " + bad, 2);
        EXPECT_EQ(lineCount(err), 1) << err;
        EXPECT_FALSE(dir.exists("bad.h"));
    }
    for (const char* good : {"Class", "mainly", "x_y", "sfx2"}) {
        SCOPED_TRACE(good);
        tool("header " + b + " " + dir.file("good.h") + " --name " + good);
    }
}

namespace {
// Calls build with the command of gcc and clang in C89, C99, C++98 and
// C++17 with every warning an error, for each installed; how many were.
int forEveryCompiler(const std::function<void(const std::string& compiler)>& build) {
    int compiled = 0;
    for (const char* compiler : {"gcc", "clang"})
        for (const char* standard : {"c89", "c99", "c++98", "c++17"}) {
            SCOPED_TRACE(std::string(compiler) + " -std=" + standard);
            bool cxx = standard[1] == '+';
            std::string driver = cxx ? (compiler[0] == 'g' ? "g++" : "clang++") : compiler;
            if (std::system(("command -v " + driver + " >/dev/null").c_str()) != 0) {
                std::printf("note: %s is not installed: the headers are not compiled with it\n", driver.c_str());
                continue;
            }
            build(driver + " -x " + (cxx ? "c++" : "c") + " -std=" + standard + " -Wall -Wextra -pedantic -Werror");
            ++compiled;
        }
    return compiled;
}
}  // namespace

// A header and the player together: bcc (the 16-bit DOS compiler of
// make dos) builds a .COM of them without any -D, and gcc and clang as C89,
// C99, C++98 and C++17 a program whose plays, through the player, are the
// writes of sfxtool regs, with each effect's length.
TEST_F(Export, HeaderWorksWithThePlayerUnderBccGccAndClang) {
    std::string b = tableBank();
    tool("header " + b + " " + dir.file("game.h"));
    const std::string player = std::string(SFXED_SOURCE_DIR) + "/player";
    dir.write("main.c",
              "#include <stdio.h>\n#include \"sfxplay.h\"\n#include \"game.h\"\n"
              "static unsigned int address;\n"
              "void sfxHostOut(unsigned int port, unsigned int value) {\n"
              "    if (port == 0x388) address = value; else printf(\"%02X %02X\\n\", address, value);\n}\n"
              "unsigned int sfxHostIn(unsigned int port) { return port & 0; }\n"
              "int main(void) {\n    int n;\n    SfxEffect e;\n"
              "    for (n = 0; n < GAME_EFFECTS; n++) {\n"
              "        sfxEffectFromPairs(&e, &game[n].writes[0][0], game[n].count, game[n].length_ms);\n"
              "        printf(\"effect %d %u\\n\", n, game[n].length_ms);\n"
              "        sfxPlayEffect(&e, SFX_OWN_CHANNEL);\n    }\n    return 0;\n}\n");
    initEffectTable();
    ASSERT_TRUE(loadBank("GAME.SFX"));
    std::string expected;
    for (int n = 0; n < 26; ++n) {
        expected += "effect " + std::to_string(n) + " " + std::to_string(recordLengthMs(EffectTable[n])) + "\n";
        for (const OplWrite& w : regsOf(b, n)) {
            char line[16];
            std::snprintf(line, sizeof line, "%02X %02X\n", w.reg, w.value);
            expected += line;
        }
    }
    int compiled = forEveryCompiler([&](const std::string& compiler) {
        std::string out = dir.file("main");
        std::string cc = compiler + " -DSFX_HOST -I" + dir.path() + " -I" + player + " -o " + out + " " +
                         dir.file("main.c") + " " + player + "/sfxplay.c 2>&1";
        ASSERT_EQ(std::system(cc.c_str()), 0) << cc;
        ASSERT_EQ(std::system((out + " > " + dir.file("main.out")).c_str()), 0);
        EXPECT_EQ(dir.read("main.out"), expected);
    });
    EXPECT_GT(compiled, 0);
    if (std::system("command -v bcc >/dev/null") != 0) {
        std::printf("note: bcc is not installed: the header is not built for DOS\n");
        return;
    }
    dir.write("dos.c", "#include \"game.h\"\nint main() { return game[0].writes[14][1] == 0x37 ? 0 : 1; }\n");
    for (const std::string& cc : {"cd " + dir.path() + " && bcc -ansi -Md -o GAME.COM dos.c 2>&1",
                                  "cd " + dir.path() + " && bcc -ansi -Md -I" + player + " -o PLAY.COM main.c " +
                                      player + "/sfxplay.c " + player + "/sfxbccio.s 2>&1"}) {
        SCOPED_TRACE(cc);
        EXPECT_EQ(std::system(cc.c_str()), 0);
    }
    EXPECT_TRUE(dir.exists("GAME.COM"));
    EXPECT_TRUE(dir.exists("PLAY.COM"));
}

// sfxtool asm: nasm assembles a program of the include, whose tables hold
// each effect's count, length and pairs as sfxtool regs prints them (the
// routines play in DOSBox: tests/scripts/dosbox_player.sh).
TEST_F(Export, AsmIncludeAssemblesWithTheWritesOfEveryEffect) {
    if (std::system("command -v nasm >/dev/null") != 0) GTEST_SKIP() << "nasm is not installed";
    std::string b = tableBank();
    initEffectTable();
    ASSERT_TRUE(loadBank("GAME.SFX"));
    for (const std::string& asPlayed : {std::string(), std::string(" --as-played")}) {
        SCOPED_TRACE(asPlayed);
        tool("asm " + b + " " + dir.file("game.inc") + asPlayed);
        dir.write("prog.asm", std::string("bits 16\norg 0x100\n") + (asPlayed.empty() ? "call game_init\n" : "") +
                                  "mov bx, 2\ncall game_play\ncall game_length\ncall game_stop\nret\n"
                                  "%include \"game.inc\"\n");
        std::string cc = "cd " + dir.path() + " && nasm -f bin -o PROG.COM prog.asm 2>&1";
        ASSERT_EQ(std::system(cc.c_str()), 0) << dir.read("game.inc");
        std::string com = dir.read("PROG.COM");
        size_t at = 0;
        for (int n = 0; n < 26; ++n) {
            std::vector<OplWrite> w = regsOf(b, n);
            unsigned length = recordLengthMs(EffectTable[n]);
            std::string table{static_cast<char>(w.size()), static_cast<char>(length & 0xFF),
                              static_cast<char>(length >> 8)};
            for (const OplWrite& p : w) table += {static_cast<char>(p.reg), static_cast<char>(p.value)};
            size_t found = com.find(table, at);
            ASSERT_NE(found, std::string::npos) << "effect " << n;
            at = found + table.size();
        }
        EXPECT_EQ(dir.read("game.inc").find("game_init:") == std::string::npos, !asPlayed.empty());
    }
    std::string err = tool("asm " + b + " " + dir.file("bad.inc") + " --name 9lives", 2);
    EXPECT_EQ(lineCount(err), 1) << err;
    EXPECT_FALSE(dir.exists("bad.inc"));
}

// Banks whose names are words of C or C++, reserved, or no identifier at
// all: each header names a table that every C and C++ standard compiles,
// all of them in one program with the standard headers that define words
// (<iso646.h>, <stdbool.h>, <complex.h>), under gcc and clang.
TEST_F(Export, HeadersOfAwkwardBankNamesCompileInEveryStandard) {
    struct Case {
        std::string bank, table;
    } cases[] = {
        {"CLASS.SFX", "sfx_class"},
        {"NEW.SFX", "sfx_new"},
        {"BOOL.SFX", "sfx_bool"},
        {"MAIN.SFX", "sfx_main"},
        {"INT.SFX", "sfx_int"},
        {"AND.SFX", "sfx_and"},
        {"TRUE.SFX", "sfx_true"},
        {"COMPLEX.SFX", "sfx_complex"},
        {"NOEXCEPT.SFX", "sfx_noexcept"},
        {"_X.SFX", "x"},
        {"__Y.SFX", "y"},
        {"A_.SFX", "a"},
        {"B__C.SFX", "b_c"},
        {"9LIVES.SFX", "sfx_9lives"},
        {"my bank-2.sfx", "my_bank_2"},
        {"\xC3\xBCn.SFX", "n"},
        {"---.SFX", "sfx"},
    };
    std::string program =
        "#include <stdio.h>\n#include <stdlib.h>\n"
        "#ifndef __cplusplus\n#include <iso646.h>\n"
        "#if __STDC_VERSION__ >= 199901L\n#include <stdbool.h>\n#include <complex.h>\n#endif\n"
        "#endif\n";
    std::string body = "int main(void) {\n    long sum = 0;\n";
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bank);
        dir.write(c.bank, bankText(std::vector<std::string>(26, kDefaultLine0)));
        std::string header = "h" + std::to_string(n++) + ".h";
        tool("header '" + dir.file(c.bank) + "' " + dir.file(header));
        std::string h = dir.read(header);
        EXPECT_NE(h.find("static SFX_CONST struct " + c.table + "_effect " + c.table + "[26]"), std::string::npos) << h;
        program += "#include \"" + header + "\"\n";
        body += "    sum += " + c.table + "_init[0][0] + " + c.table + "[25].writes[14][1];\n";
    }
    dir.write("all.c", program + body + "    printf(\"%ld\\n\", sum);\n    return 0;\n}\n");
    int compiled = forEveryCompiler([&](const std::string& compiler) {
        std::string out = dir.file("all");
        std::string cc = compiler + " -o " + out + " " + dir.file("all.c") + " 2>&1";
        ASSERT_EQ(std::system(cc.c_str()), 0) << cc;
        // Each effect's last write sets the key: 0x37 of 55 each, and
        // every init write is to register 1.
        ASSERT_EQ(std::system((out + " > " + dir.file("all.out")).c_str()), 0);
        EXPECT_EQ(dir.read("all.out"), std::to_string(n * (1 + 0x37)) + "\n");
    });
    if (compiled == 0) GTEST_SKIP() << "neither gcc nor clang is installed";
}

// GD3 1.00 allows line breaks in the notes only: a bank's name that holds a
// control character goes into the other fields with '?' in its place.
TEST_F(Export, Gd3FieldsOtherThanTheNotesHoldNoControlCharacters) {
    for (const std::string& name : {std::string("A\nB.SFX"), std::string("C\tD.SFX"),
                                    std::string("E\x85"
                                                "F.SFX"),
                                    std::string("G\x7FH.SFX"), std::string("I\xC2\x9BJ.SFX")}) {
        SCOPED_TRACE(name);
        dir.write(name, bankText(std::vector<std::string>(26, kDefaultLine0)));
        tool("vgm '" + dir.file(name) + "' 0 " + dir.file("g.vgm") + " --seconds 0.1");
        std::string s = dir.read("g.vgm");
        size_t gd3 = 0x14 + le32(s, 0x14);
        ASSERT_EQ(s.substr(gd3, 4), "Gd3 ");
        // The eleven NUL-terminated UTF-16LE strings.
        std::vector<std::vector<uint16_t>> fields(1);
        for (size_t p = gd3 + 12; p + 1 < s.size(); p += 2) {
            uint16_t unit = le16(s, p);
            if (unit == 0)
                fields.emplace_back();
            else
                fields.back().push_back(unit);
        }
        fields.pop_back();
        ASSERT_EQ(fields.size(), 11u);
        for (size_t f = 0; f < 10; ++f)
            for (uint16_t unit : fields[f]) EXPECT_FALSE(unit < 0x20 || (unit >= 0x7F && unit < 0xA0)) << "field " << f;
        // The game's name keeps the rest of the file's name.
        std::vector<uint16_t> game = fields[2];
        EXPECT_EQ(game.size(), name[0] == 'I' ? name.size() - 1 : name.size());
        EXPECT_EQ(game.front(), name[0]);
        EXPECT_EQ(game.back(), 'X');
        // The notes keep the name as it is.
        bool newLine = std::find(fields[10].begin(), fields[10].end(), '\n') != fields[10].end();
        EXPECT_EQ(newLine, name[1] == '\n');
    }
}

// ------------------------------------------------------------------ all

// Any bank the editor loads, however odd its values, exports.
TEST_F(Export, OddBanksExportEverywhere) {
    std::vector<std::string> lines(26, kZeroLine);
    lines[0] = kDefaultLine0;
    lines[1] = lineWithChannel9999();
    lines[2] = "&H00&HFF&HFF&HFF&HFF&HFF&HFF&HFF&HFF&HFF&HC0&H0F&HFF&HFF&HFF&HF";
    lines[3] = "";
    lines[4] = "garbage";
    dir.write("ODD.SFX", bankText(lines));
    std::string b = dir.file("ODD.SFX");
    for (int n : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(n);
        std::string e = std::to_string(n);
        tool("wav " + b + " " + e + " " + dir.file("o.wav"));
        tool("dro " + b + " " + e + " " + dir.file("o.dro"));
        tool("vgm " + b + " " + e + " " + dir.file("o.vgm"));
        tool("sbi export " + b + " " + e + " " + dir.file("o.sbi"));
        EXPECT_EQ(adplayType(dir.file("o.dro")), "DOSBox Raw OPL v2.0");
        EXPECT_EQ(adplayType(dir.file("o.vgm")), "Video Game Music 1.51 (OPL2)");
    }
    tool("header " + b + " " + dir.file("o.h"));
    tool("wav " + b + " all " + dir.file("all") + " --seconds 0.2");
}

TEST_F(Export, FailuresAreOneLineWithTheirStatus) {
    std::string b = bank("B.SFX");
    struct Case {
        std::string args;
        int status;
        std::string named;  // what the message names (failures only)
    } cases[] = {
        {"wav NOPE.SFX 0 o.wav", 1, "NOPE.SFX"},
        {"dro " + b + " 0 " + dir.file("no/o.dro"), 1, "no/o.dro"},
        {"vgm " + b + " 0 " + dir.file("no/o.vgm"), 1, "no/o.vgm"},
        {"sbi export " + b + " 0 " + dir.file("no/o.sbi"), 1, "no/o.sbi"},
        {"header " + b + " " + dir.file("no/o.h"), 1, "no/o.h"},
        {"sbi import " + dir.file("none.sbi") + " " + b + " 0", 1, "none.sbi"},
        {"wav " + b + " 0 " + dir.path(), 1, dir.path()},
        {"wav " + b + " 26 o.wav", 2, ""},
        {"dro " + b + " x o.dro", 2, ""},
        {"vgm " + b + " -1 o.vgm", 2, ""},
        {"wav " + b + " 0 o.wav --seconds 0", 2, ""},
        {"dro " + b + " 0 o.dro --seconds nan", 2, ""},
        {"vgm " + b + " 0 o.vgm --seconds 601", 2, ""},
        {"wav " + b + " 0 o.wav --rate 10", 2, ""},
        {"wav " + b + " 0 o.wav --emulator opl", 2, ""},
        {"sbi " + b, 2, ""},
        {"header", 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        std::string err = tool(c.args, c.status);
        if (c.status == 1) {
            EXPECT_EQ(lineCount(err), 1) << err;
            EXPECT_NE(err.find(c.named), std::string::npos) << err;
        }
    }
    // Nothing half-written is left behind.
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"B.SFX"}));
}

TEST_F(Export, EveryCommandHasHelp) {
    for (const char* command : {"wav", "dro", "vgm", "sbi", "sbi export", "sbi import", "header"}) {
        SCOPED_TRACE(command);
        std::string out;
        EXPECT_EQ(runSfxtool(std::string(command) + " --help", &out), 0);
        EXPECT_NE(out.find("Usage:"), std::string::npos);
        EXPECT_NE(out.find(command), std::string::npos);
    }
}
