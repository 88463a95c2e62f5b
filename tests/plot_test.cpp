// sfxtool plot and sheet: pictures of the size asked for, whose pixels show
// the envelope where the render has sound, drawn by PLplot's Cairo driver,
// and a clear failure when that driver is missing.
#include <gtest/gtest.h>

#include <filesystem>

#include <csignal>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "opl/opl_emulator.h"
#include "bank/bank.h"
#include "support/file_readers.h"
#include "support/test_support.h"
#include "tools/sfxtool/picture/plot.h"

namespace {

std::string q(const std::string& path) { return "'" + path + "'"; }

bool nearColour(const uint8_t* p, const int rgb[3], int tolerance) {
    for (int c = 0; c < 3; ++c)
        if (std::abs(p[c] - rgb[c]) > tolerance) return false;
    return true;
}

// The level in dB that the envelope line shows at time tMs of a panel:
// the middle of the envelope-coloured pixels in that column, or NaN.
double envelopeShownAt(const RgbPicture& picture, const PanelPlace& place, double tMs) {
    const int x =
        place.left +
        static_cast<int>(std::lround((tMs - place.xFrom) / (place.xTo - place.xFrom) * (place.right - place.left)));
    double sum = 0;
    int count = 0;
    for (int y = place.top; y <= place.bottom; ++y)
        if (nearColour(picture.at(x, y), kEnvelopeRgb, 40)) sum += y, ++count;
    if (count == 0) return std::nan("");
    const double y = sum / count;
    return place.yTo - (y - place.top) / (place.bottom - place.top) * (place.yTo - place.yFrom);
}

TEST(Plot, AnEffectsEnvelopeIsDrawnAtItsLevelAndAtTheFloorOnceItHasEnded) {
    const Bank bank = startBank();  // effect 0: the default effect, about 2.3 s
    ScratchDir dir;
    std::vector<PanelPlace> places;
    std::string error;
    ASSERT_TRUE(plotEffect(bank, 0, "START.SFX", dir.file("p.png"), 4.0, &error, &places)) << error;
    RgbPicture picture;
    ASSERT_TRUE(readPngRgb(dir.file("p.png"), &picture, &error)) << error;
    EXPECT_EQ(picture.width, kPlotWidth);
    EXPECT_EQ(picture.height, kPlotHeight);
    ASSERT_EQ(places.size(), 3u);
    const PanelPlace& envelope = places[1];

    EffectSound rendered;
    renderRecord(bank[0], "nuked", kOplNativeRateHz, 4.0, &rendered);
    const std::vector<double> db = envelopeDb(monoOf(rendered));
    for (double t : {60.0, 235.0, 600.0}) {
        SCOPED_TRACE(t);
        const double expected = db[static_cast<size_t>(t / kEnvelopeBlockMs)];
        EXPECT_GT(expected, -60);  // the render sounds here
        EXPECT_NEAR(envelopeShownAt(picture, envelope, t), expected, 4);
    }
    // After the sound the line lies on the floor.
    EXPECT_NEAR(envelopeShownAt(picture, envelope, 3500), kEnvelopeFloorDb, 3);
}

TEST(Plot, AnSvgIsASvgOfTheSameSize) {
    Bank bank = startBank();
    ScratchDir dir;
    std::string error;
    ASSERT_TRUE(plotEffect(bank, 0, "START.SFX", dir.file("p.svg"), 0, &error)) << error;
    std::string svg = dir.read("p.svg");
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("width=\"1200pt\" height=\"960pt\""), std::string::npos);
}

TEST(Sheet, EverySoundingSlotShowsItsEnvelopeSilentOnesAreGreyAndEmptyOnesMarked) {
    Bank bank = startBank();
    bank[7] = bank[0];
    bank[7].carRelease = bank[7].modRelease = 12;  // short
    bank[9] = bank[0];
    bank[9].carAttack = bank[9].modAttack = 0;  // an effect that never starts: silent, not empty
    ScratchDir dir;
    std::vector<PanelPlace> places;
    std::string error;
    ASSERT_TRUE(plotSheet(bank, "START.SFX", dir.file("s.png"), 0, &error, &places)) << error;
    RgbPicture picture;
    ASSERT_TRUE(readPngRgb(dir.file("s.png"), &picture, &error)) << error;
    EXPECT_EQ(picture.width, kSheetWidth);
    EXPECT_EQ(picture.height, kSheetHeight);
    ASSERT_EQ(places.size(), 26u);
    for (int n = 0; n < kEffectCount; ++n) {
        SCOPED_TRACE(n);
        const PanelPlace& p = places[static_cast<size_t>(n)];
        int envelope = 0, silent = 0;
        for (int y = p.top + 2; y < p.bottom - 2; ++y)
            for (int x = p.left + 2; x < p.right - 2; ++x) {
                envelope += nearColour(picture.at(x, y), kEnvelopeRgb, 40);
                silent += nearColour(picture.at(x, y), kSilentRgb, 0);
            }
        const int area = (p.bottom - p.top - 4) * (p.right - p.left - 4);
        if (n == 0 || n == 7) {
            EXPECT_GT(envelope, 100);
            EXPECT_EQ(silent, 0);
            // Loud at its start: the line is near the top of the dB scale.
            EXPECT_GT(envelopeShownAt(picture, p, p.xTo * 0.02), -40);
        } else if (n == 9) {
            EXPECT_EQ(envelope, 0);
            EXPECT_GT(silent, area * 8 / 10);  // grey, but for the word "silent"
        } else {
            // An empty slot: a small grey mark, no more.
            EXPECT_EQ(envelope, 0);
            EXPECT_GT(silent, 20);
            EXPECT_LT(silent, area / 50);
        }
    }
    // Each panel's time axis is fitted to its sound, the short one's too;
    // with --same-scale all share the longest one's.
    EXPECT_LT(places[7].xTo, places[0].xTo / 2);
    ASSERT_TRUE(plotSheet(bank, "START.SFX", dir.file("same.png"), 0, &error, &places, {false, true})) << error;
    EXPECT_EQ(places[7].xTo, places[0].xTo);
}

// The spectrogram's frequency axis is logarithmic (as the ear hears pitch)
// or, with --linear, linear: a sine's brightest row lies at its frequency
// on either; the title names the note, and the time axis ends with the
// sound (a twentieth more) unless a length was asked for.
TEST(Plot, ASinesRowLiesAtItsFrequencyOnEitherAxisAndTheTimeFitsTheSound) {
    Bank bank = startBank();
    // A sine at full level: the carrier alone at 440 Hz, its release ending it.
    EffectRecord& sine = bank[3];
    sine.modAttenuation = 63;
    sine.carMultiplier = 1;
    sine.carAttack = 15;
    sine.carDecay = 4;
    sine.carSustain = 4;
    sine.carRelease = 8;
    sine.frequencyNumber = 580;
    sine.octave = 4;
    EXPECT_EQ(plotTitle(bank, 3, "B.SFX", true), "Effect 3 of B.SFX: A4 -0 cents, 440.0 Hz");
    EXPECT_EQ(plotTitle(bank, 3, "B.SFX", false), "Effect 3 of B.SFX: A4 -0 cents, 440.0 Hz (silent)");
    ScratchDir dir;
    std::string error;
    EffectSound rendered;
    renderRecord(sine, "nuked", kOplNativeRateHz, 0, &rendered);
    const double soundMs = 1000.0 * rendered.soundFrames / kOplNativeRateHz;
    for (bool linear : {false, true}) {
        SCOPED_TRACE(linear);
        std::vector<PanelPlace> places;
        ASSERT_TRUE(plotEffect(bank, 3, "B.SFX", dir.file("p.png"), 0, &error, &places, {linear, false})) << error;
        RgbPicture picture;
        ASSERT_TRUE(readPngRgb(dir.file("p.png"), &picture, &error)) << error;
        const PanelPlace& s = places[2];
        EXPECT_EQ(s.logY, !linear);
        // The brightest pixel of the column a quarter of the way in.
        const int x = s.left + (s.right - s.left) / 4;
        int best = s.top, brightest = -1;
        for (int y = s.top + 2; y < s.bottom - 2; ++y) {
            const uint8_t* p = picture.at(x, y);
            if (p[0] + p[1] + p[2] > brightest) brightest = p[0] + p[1] + p[2], best = y;
        }
        const double value = s.yTo - (best + 0.5 - s.top) / (s.bottom - s.top + 1) * (s.yTo - s.yFrom);
        const double hz = linear ? value * 1000 : std::pow(10.0, value);
        EXPECT_NEAR(hz, 440, linear ? 60 : 440 * 0.05);
        // The time axis: the sound and a twentieth more (the render holds
        // 0.1 s after it).
        EXPECT_NEAR(s.xTo, std::min(soundMs * 1.05, soundMs + 100), 0.5);
        EXPECT_LT(soundMs, 1000);
    }
    std::vector<PanelPlace> places;
    ASSERT_TRUE(plotEffect(bank, 3, "B.SFX", dir.file("p.png"), 0.5, &error, &places)) << error;
    EXPECT_NEAR(places[2].xTo, 500, 0.5);
}

// PLplot looks for its drivers at run time, where PLPLOT_DRV_DIR says.
class DriverDirectory {
public:
    explicit DriverDirectory(const std::string& dir) { setenv("PLPLOT_DRV_DIR", dir.c_str(), 1); }
    ~DriverDirectory() { unsetenv("PLPLOT_DRV_DIR"); }
};

TEST(Plot, AMissingCairoDriverIsSaidPlainlyAndNothingIsWritten) {
    ScratchDir dir, drivers, none;
    std::vector<std::string> lines(26, kZeroLine);
    lines[0] = kDefaultLine0;
    dir.write("B.SFX", bankText(lines));
    std::string err;
    // As installed, the drivers are found.
    ASSERT_EQ(runSfxtool("sheet " + q(dir.file("B.SFX")) + " " + q(dir.file("s.png")), nullptr, &err), 0) << err;
    {
        // PLplot's other drivers, without the Cairo one.
        const std::string system = PLPLOT_DRIVER_DIR;
        for (const char* file : {"ps.driver_info", "ps.so"})
            ASSERT_EQ(symlink((system + "/" + file).c_str(), drivers.file(file).c_str()), 0);
        DriverDirectory only(drivers.path());
        EXPECT_EQ(runSfxtool("plot " + q(dir.file("B.SFX")) + " 0 " + q(dir.file("p.png")), nullptr, &err), 1);
        EXPECT_EQ(err, "sfxtool plot: cannot write " + dir.file("p.png") +
                           ": PLplot's Cairo driver (pngcairo) is not installed: install the Debian package "
                           "plplot-driver-cairo\n");
    }
    {
        DriverDirectory empty(none.path());
        EXPECT_EQ(runSfxtool("sheet " + q(dir.file("B.SFX")) + " " + q(dir.file("t.svg")), nullptr, &err), 1);
        EXPECT_NE(err.find("its Cairo driver is in the Debian package plplot-driver-cairo"), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
    EXPECT_FALSE(dir.exists("p.png"));
    EXPECT_FALSE(dir.exists("t.svg"));
    EXPECT_EQ(runSfxtool("plot " + q(dir.file("B.SFX")) + " 0 " + q(dir.file("p.jpg")), nullptr, &err), 1);
    EXPECT_NE(err.find("must be a .png or a .svg"), std::string::npos) << err;
}

// A picture never replaces the bank it shows, as no other output does: a
// bank named B.png (or b.PNG beside it) is not drawn over. (Before, plot and
// sheet wrote over it with status 0.)
TEST(Plot, APictureIsNeverWrittenOverItsBank) {
    ScratchDir dir;
    const std::string bank = bankText(std::vector<std::string>(26, kDefaultLine0));
    dir.write("B.png", bank);
    for (const char* command : {"plot B.png 0 B.png", "sheet B.png B.png", "plot B.png 0 b.PNG"}) {
        SCOPED_TRACE(command);
        std::string line = command, err;
        line.replace(line.find("B.png"), 5, q(dir.file("B.png")));
        const std::string out = line.substr(line.rfind(' ') + 1);
        line.replace(line.rfind(' ') + 1, std::string::npos, q(dir.file(out)));
        EXPECT_EQ(runSfxtool(line, nullptr, &err), 1);
        EXPECT_NE(err.find(": it is the input file\n"), std::string::npos) << err;
        EXPECT_EQ(dir.read("B.png"), bank);
        EXPECT_FALSE(out == "b.PNG" && dir.exists("b.PNG"));
    }
}

// The picture is drawn into a scratch file that has no name: a sheet killed
// while it is drawn (kill -9, a crash) leaves nothing in TMPDIR. (Before,
// the named scratch file stayed.) It is killed once it holds a file of
// TMPDIR open, named or not.
TEST(Sheet, AKilledSheetLeavesNoScratchFile) {
    ScratchDir dir, tmp;
    dir.write("B.SFX", bankText(std::vector<std::string>(26, kDefaultLine0)));
    setenv("TMPDIR", tmp.path().c_str(), 1);
    SfxtoolProcess tool({"sheet", dir.file("B.SFX"), dir.file("s.svg"), "--jobs", "1"}, dir.file("err"));
    unsetenv("TMPDIR");
    auto holdsScratch = [&] {
        const std::string fds = "/proc/" + std::to_string(tool.pid()) + "/fd";
        for (int fd = 0; fd < 64; ++fd) {
            char target[4096];
            ssize_t n = readlink((fds + "/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
            if (n > 0 && std::string(target, static_cast<size_t>(n)).rfind(tmp.path() + "/", 0) == 0) return true;
        }
        return false;
    };
    ASSERT_TRUE(waitUntil(holdsScratch, 60)) << "the sheet never opened its scratch file";
    kill(tool.pid(), SIGKILL);
    EXPECT_EQ(tool.wait(60), 128 + SIGKILL);
    // The drawing's own process ends with it, a moment later: once no
    // process holds a file of TMPDIR any more, nothing may be left there.
    auto anyProcessHoldsScratch = [&] {
        for (const auto& process : std::filesystem::directory_iterator("/proc")) {
            const std::string name = process.path().filename();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            std::error_code ec;
            for (const auto& fd : std::filesystem::directory_iterator(process.path() / "fd", ec)) {
                std::error_code readEc;
                const std::string target = std::filesystem::read_symlink(fd.path(), readEc);
                if (!readEc && target.rfind(tmp.path() + "/", 0) == 0) return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(waitUntil([&] { return !anyProcessHoldsScratch(); }, 60));
    std::string left;
    for (const auto& file : std::filesystem::directory_iterator(tmp.path()))
        left += " " + file.path().filename().string();
    EXPECT_EQ(left, "") << "left in TMPDIR";
    EXPECT_FALSE(dir.exists("s.svg"));
}

// No file of a drawing has a name in TMPDIR, even for a moment (PLplot's
// own scratch file had one between its making and its unlinking, and a
// sheet killed then left it): TMPDIR sees no file made in it.
TEST(Sheet, NoScratchFileEverHasANameInTmpdir) {
    ScratchDir dir, tmp;
    dir.write("B.SFX", bankText(std::vector<std::string>(26, kDefaultLine0)));
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, tmp.path().c_str(), IN_CREATE | IN_MOVED_TO), 0);
    setenv("TMPDIR", tmp.path().c_str(), 1);
    const std::string bank = q(dir.file("B.SFX"));
    EXPECT_EQ(runSfxtool("sheet " + bank + " " + q(dir.file("s.svg")) + " --jobs 1"), 0);
    EXPECT_EQ(runSfxtool("plot " + bank + " 0 " + q(dir.file("p.png"))), 0);
    unsetenv("TMPDIR");
    std::string named;
    alignas(inotify_event) char events[4096];
    for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;)
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(events + at);
            named += std::string(" ") + (e->len > 0 ? e->name : "?");
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    close(watch);
    EXPECT_EQ(named, "") << "made with a name in TMPDIR";
    EXPECT_TRUE(dir.exists("s.svg"));
    EXPECT_TRUE(dir.exists("p.png"));
}

}  // namespace
