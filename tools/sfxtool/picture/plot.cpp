#include "tools/sfxtool/picture/plot.h"

#include <plplot/plstream.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cerrno>
#include <csignal>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <type_traits>

#include "host/host_file.h"
#include "machine/module_reset.h"
#include "opl/opl_emulator.h"
#include "bank/play_writes.h"
#include "opl/envelope.h"
#include "tools/sfxtool/render/render.h"
#include "tools/sfxtool/cli/arguments.h"
#include "tools/sfxtool/cli/output.h"

namespace {

// TMPDIR, or /tmp where it is not set.
std::string scratchDirectory() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

// A file in TMPDIR that never has a name (-1 where the file system has no
// such files): whatever becomes of this process, nothing of it is left.
int anonymousFile() { return open(scratchDirectory().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600); }

}  // namespace

// PLplot's own scratch file (it lists its drivers into one when it first
// looks for them) is made with a name and unlinked a moment later: a
// process killed in between left "plplot_XXXXXX" in TMPDIR. PLplot calls
// this function, which it exports, through the dynamic linker, so the
// program's own takes its place: a scratch file PLplot does not ask the
// name of never has one. Where a name is asked for, or the file system
// cannot make such files, PLplot's own makes it.
extern "C" FILE* pl_create_tempfile(char** fname) {
    if (fname == nullptr) {
        const int fd = anonymousFile();
        FILE* file = fd < 0 ? nullptr : fdopen(fd, "wb+");
        if (file != nullptr) return file;
        if (fd >= 0) close(fd);
    }
    using Maker = FILE* (*)(char**);
    static const Maker plplots = reinterpret_cast<Maker>(dlsym(RTLD_NEXT, "pl_create_tempfile"));
    return plplots != nullptr ? plplots(fname) : nullptr;
}

namespace {

// The colours of map 0.
enum Colour { kBackground, kInk, kEnvelope, kModulatorColour, kCarrierColour, kWave, kSilent, kGrid, kColourCount };
void setColours(plstream& pls) {
    const PLINT r[kColourCount] = {255, 0, kEnvelopeRgb[0], 30, 210, 110, kSilentRgb[0], 190};
    const PLINT g[kColourCount] = {255, 0, kEnvelopeRgb[1], 80, 30, 110, kSilentRgb[1], 190};
    const PLINT b[kColourCount] = {255, 0, kEnvelopeRgb[2], 220, 30, 130, kSilentRgb[2], 190};
    pls.scmap0(r, g, b, kColourCount);
    // Map 1, for the spectrograms: black through purple, red and orange to
    // pale yellow, with no blue-green in it, so that the envelope's colour
    // stands out on it.
    PLFLT at[5] = {0, 0.35, 0.6, 0.8, 1};
    PLFLT cr[5] = {0, 0.35, 0.86, 1, 1}, cg[5] = {0, 0, 0.12, 0.63, 1}, cb[5] = {0, 0.47, 0.12, 0, 0.7};
    pls.scmap1l(true, 5, at, cr, cg, cb, nullptr);
}

bool endsWith(const std::string& s, const std::string& tail) {
    if (s.size() < tail.size()) return false;
    std::string end = s.substr(s.size() - tail.size());
    std::transform(end.begin(), end.end(), end.begin(), [](unsigned char c) { return std::tolower(c); });
    return end == tail;
}

// True when this process has fewer than a few file descriptors left: PLplot
// then cannot open its drivers, and says only that it could not.
bool fewDescriptorsLeft() {
    constexpr int kNeeded = 8;
    int fds[kNeeded];
    int opened = 0;
    while (opened < kNeeded && (fds[opened] = dup(STDERR_FILENO)) >= 0) ++opened;
    const bool few = opened < kNeeded && (errno == EMFILE || errno == ENFILE);
    while (opened > 0) close(fds[--opened]);
    return few;
}

// Why PLplot could not go on, in one line of this program's words.
std::string whyPlplotFailed(const std::string& message) {
    if (fewDescriptorsLeft()) {
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        return "too many files are open to draw (this process may have " + std::to_string(limit.rlim_cur) +
               " open at once: ulimit -n)";
    }
    return "PLplot: " + message + " (its Cairo driver is in the Debian package plplot-driver-cairo)";
}

// Cairo does not fail when it finds no memory: it stops drawing, and the
// picture comes out with its panels missing. The drawing begins only with
// this much address space to spare.
constexpr size_t kRoomToDraw = 96u << 20;

bool roomToDraw() {
    void* room = mmap(nullptr, kRoomToDraw, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room == MAP_FAILED) return false;
    munmap(room, kRoomToDraw);
    return true;
}

std::string notEnoughMemoryToDraw() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return "not enough memory to draw";
    return "not enough memory to draw (this process may use " + std::to_string(limit.rlim_cur / 1000000) +
           " MB: ulimit -v)";
}

// Where a drawing in a process of its own reports its end (drawApart);
// -1 in this process.
int drawingReportFd = -1;
void reportDrawing(bool ok, const std::string& why, const std::vector<PanelPlace>& drawn);

// PLplot ends the program on a fatal error (no drivers at all, for one):
// it does so here, in one line that says what to install (from a drawing
// apart, as that drawing's reason).
int fatalPlplotError(const char* message) {
    std::string line = whyPlplotFailed(message);
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    if (drawingReportFd >= 0) reportDrawing(false, line, {});
    std::fprintf(stderr, "sfxtool: cannot draw: %s\n", line.c_str());
    std::fflush(stderr);
    _exit(1);
}

// What PLplot would have printed over several lines of stderr when it
// gives up an operation, kept for the one line of the command.
std::string plplotAbort;
void keepPlplotAbort(const char* message) { plplotAbort = message; }
// Where PLplot puts the text it would otherwise print (at least 160 bytes).
char plplotSilenced[1024];
PLINT plplotFailed = 0;
const ModuleReset reset("sfxtool's pictures", [] {
    drawingReportFd = -1;
    plplotAbort.clear();
    plplotSilenced[0] = '\0';
    plplotFailed = 0;
});

// PLplot finds its drivers at run time; without the one asked for it would
// ask on the terminal for another. Empty when the driver is there, else why
// it cannot be had.
std::string whyNoDriver(const char* name) {
    constexpr int kMost = 128;
    const char* menus[kMost];
    const char* names[kMost];
    const char** menu = menus;
    const char** device = names;
    int count = kMost;
    plsexit(fatalPlplotError);
    plsabort(keepPlplotAbort);
    plsError(&plplotFailed, plplotSilenced);
    plplotAbort.clear();
    plgDevs(&menu, &device, &count);
    for (int i = 0; i < count; ++i)
        if (std::string(device[i]) == name) return "";
    if (!plplotAbort.empty()) return whyPlplotFailed(plplotAbort);
    return std::string("PLplot's Cairo driver (") + name +
           ") is not installed: install the Debian package plplot-driver-cairo";
}

// Reads a descriptor from its start to its end.
std::string everythingIn(int fd) {
    std::string data;
    char chunk[65536];
    for (off_t at = 0;;) {
        ssize_t n = pread(fd, chunk, sizeof chunk, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        data.append(chunk, static_cast<size_t>(n));
        at += n;
    }
    return data;
}

// One page being drawn into a scratch file, then put in place atomically.
class Page {
public:
    bool begin(const std::string& out, int width, int height, std::string* error) {
        target = out;
        const char* device = endsWith(out, ".svg") ? "svgcairo" : endsWith(out, ".png") ? "pngcairo" : nullptr;
        if (device == nullptr) {
            *error = "the picture must be a .png or a .svg file";
            return false;
        }
        *error = whyNoDriver(device);
        if (!error->empty()) return false;
        if (!roomToDraw()) {
            *error = notEnoughMemoryToDraw();
            return false;
        }
        // The scratch file has no name from the start: whatever becomes of
        // this process (a crash, a kill, Ctrl+C), nothing of it is left.
        const std::string dir = scratchDirectory();
        scratch = anonymousFile();
        if (scratch < 0) {
            // A file system without files that never had a name: one that
            // loses its name at once.
            std::string name = dir + "/sfxtool-plot-XXXXXX";
            scratch = mkstemp(name.data());
            if (scratch < 0) {
                *error = "cannot make a scratch file in " + dir + ": " + hostErrorText(errno);
                return false;
            }
            unlink(name.c_str());
        }
        int forPlplot = dup(scratch);
        FILE* stream = forPlplot < 0 ? nullptr : fdopen(forPlplot, "wb");
        if (stream == nullptr) {
            if (forPlplot >= 0) close(forPlplot);
            *error = "cannot make a scratch file in " + dir + ": " + hostErrorText(errno);
            return false;
        }
        pls = std::make_unique<plstream>();
        pls->sdev(device);
        pls->sfile(stream);  // PLplot closes it at the end
        pls->spage(0, 0, width, height, 0, 0);
        setColours(*pls);
        pls->init();
        pls->fontld(1);
        return true;
    }
    plstream& operator*() { return *pls; }
    plstream* operator->() { return pls.get(); }
    // Finishes the file and moves it over the target.
    bool end(std::string* error) {
        pls.reset();  // plend1: the driver writes the file out and closes it
        const std::string data = everythingIn(scratch);
        if (data.empty()) {
            *error = "PLplot wrote nothing";
            return false;
        }
        return writeHostFileAtomically(target, data, error, outputChecks());
    }
    ~Page() {
        pls.reset();
        if (scratch >= 0) close(scratch);
    }

private:
    std::unique_ptr<plstream> pls;
    std::string target;
    int scratch = -1;
};

// A viewport in the page's fractions, and its place in pixels.
PanelPlace placeOf(double x0, double x1, double y0, double y1, int width, int height, double xa, double xb, double ya,
                   double yb) {
    return {static_cast<int>(std::lround(x0 * width)),
            static_cast<int>(std::lround((1 - y1) * height)),
            static_cast<int>(std::lround(x1 * width)) - 1,
            static_cast<int>(std::lround((1 - y0) * height)) - 1,
            xa,
            xb,
            ya,
            yb};
}

// The spectrogram's numbers with the column pointers PLplot takes (PLFLT is
// double in Debian's PLplot).
static_assert(std::is_same_v<PLFLT, double>);
struct Spectrogram : SpectrogramDb {
    std::vector<PLFLT*> pointers;
};

// The frequency axis of a spectrogram panel: the world coordinates of its
// bottom and top (kHz, or log10 of Hz).
struct FrequencyAxis {
    bool log;
    double from, to;
};
FrequencyAxis frequencyAxis(const PlotStyle& style) {
    if (style.linearFrequency) return {false, 0, kTopHz / 1000};
    return {true, std::log10(kLogAxisLowHz), std::log10(kTopHz)};
}

Spectrogram spectrogramOf(const MonoSound& sound, const FrequencyAxis& axis) {
    Spectrogram s;
    static_cast<SpectrogramDb&>(s) = axis.log ? logFrequencySpectrogramDb(sound) : spectrogramDb(sound);
    for (int c = 0; c < s.columns; ++c) s.pointers.push_back(&s.db[static_cast<size_t>(c) * s.rows]);
    return s;
}

void drawSpectrogram(plstream& pls, const Spectrogram& s, double lengthMs, const FrequencyAxis& axis) {
    pls.image(s.pointers.data(), s.columns, s.rows, 0, lengthMs, axis.from, axis.to, kSpectrogramFloorDb, 0, 0,
              lengthMs, axis.from, axis.to);
}

// The frequency axis' numbers on the left of the panel: on a logarithmic
// axis 50, 100, 200, 500 Hz, 1, 2, 5, 10 kHz with their ticks (or, when
// `few`, 100 Hz, 1 kHz and 10 kHz), on a linear one PLplot's own in kHz.
void labelFrequencies(plstream& pls, const FrequencyAxis& axis, double lengthMs, bool few, double xTick) {
    if (!axis.log) {
        pls.box("bcnst", xTick, 0, few ? "bnstv" : "bcnstv", few ? 5 : 0, 0);
        return;
    }
    pls.box("bcnst", xTick, 0, "bc", 0, 0);
    const double marks[] = {50, 100, 200, 500, 1000, 2000, 5000, 10000};
    const char* const names[] = {"50", "100", "200", "500", "1k", "2k", "5k", "10k"};
    for (size_t i = 0; i < std::size(marks); ++i) {
        if (few && marks[i] != 100 && marks[i] != 1000 && marks[i] != 10000) continue;
        const double y = std::log10(marks[i]);
        PLFLT x[2] = {0, lengthMs * 0.015}, yy[2] = {y, y};
        pls.line(2, x, yy);
        pls.mtex("lv", 0.5, (y - axis.from) / (axis.to - axis.from), 1, names[i]);
    }
}

void drawEnvelope(plstream& pls, const std::vector<double>& db, double width) {
    std::vector<PLFLT> t, v;
    for (size_t i = 0; i < db.size(); ++i) {
        t.push_back((i + 0.5) * kEnvelopeBlockMs);
        v.push_back(db[i]);
    }
    pls.col0(kEnvelope);
    pls.width(width);
    pls.line(static_cast<PLINT>(t.size()), t.data(), v.data());
    pls.width(1);
}

// The phases of one operator as a bar of coloured spans (attack, decay,
// release, each named, the release with the sustain level it starts from,
// or the level held for ever), and dashed lines across the envelope panel
// below it where they end.
void drawPhases(plstream& pls, const OperatorEnvelope& e, const char* name, Colour colour, double barTop,
                double barBottom, double x0, double x1, double panelTop, double panelBottom, double lengthMs) {
    const EnvelopeTimes& t = e.times;
    const double ends[3] = {t.attackMs, t.attackMs + t.decayMs, t.attackMs + t.decayMs + t.releaseMs};
    char release[48];
    std::snprintf(release, sizeof release,
                  e.hold == EnvelopeHold::atSustainLevel ? "S %.0f dB, held" : "R from S %.0f dB", -t.sustainDb);
    const char* letters[3] = {"A", e.hold == EnvelopeHold::atFullLevel ? "D 0, held" : "D", release};
    pls.vpor(x0, x1, barBottom, barTop);
    pls.wind(0, lengthMs, 0, 1);
    pls.schr(0, 0.6);
    if (e.hold == EnvelopeHold::neverStarts) {
        pls.col0(colour);
        pls.ptex(lengthMs * 0.01, 0.3, 1, 0, 0, "attack rate 0: never starts");
    }
    double from = 0;
    for (int i = 0; i < 3 && e.hold != EnvelopeHold::neverStarts; ++i) {
        const double to = std::min(ends[i], lengthMs);
        if (to > from && from < lengthMs) {
            PLFLT x[4] = {from, to, to, from}, y[4] = {0.1, 0.1, 0.9, 0.9};
            pls.col0(colour);
            pls.fill(4, x, y);
            // A name is written where it fits (about 7 pixels a letter).
            const double pixels = (to - from) / lengthMs * (x1 - x0) * kPlotWidth;
            pls.col0(kBackground);
            if (pixels > 7.0 * (std::strlen(letters[i]) + 1)) pls.ptex((from + to) / 2, 0.3, 1, 0, 0.5, letters[i]);
            pls.col0(kInk);
            PLFLT bx[2] = {from, from}, by[2] = {0.1, 0.9};
            pls.line(2, bx, by);
        }
        from = ends[i];
    }
    pls.col0(kInk);
    pls.mtex("lv", 0.5, 0.5, 1, name);
    pls.vpor(x0, x1, panelBottom, panelTop);
    pls.wind(0, lengthMs, kEnvelopeFloorDb, 0);
    pls.col0(colour);
    pls.lsty(2);
    for (double end : ends)
        if (end > 0 && end < lengthMs) {
            PLFLT x[2] = {end, end}, y[2] = {kEnvelopeFloorDb, 0};
            pls.line(2, x, y);
        }
    pls.lsty(1);
}

}  // namespace

std::string plotTitle(const Bank& bank, int n, const std::string& bankName, bool heard) {
    const double noteHz = carrierHz(bank[n]);
    const NearestNote note = nearestNote(noteHz);
    char noteText[96] = "no note";
    if (!note.name.empty())
        std::snprintf(noteText, sizeof noteText, "%s %+.0f cents, %.1f Hz", note.name.c_str(), note.cents, noteHz);
    return "Effect " + std::to_string(n) + " of " + bankName + ": " + noteText + (heard ? "" : " (silent)");
}

size_t shownSamples(const EffectSound& rendered, bool lengthAsked) {
    const size_t all = rendered.samples.size();
    if (lengthAsked || !rendered.heard || rendered.rateHz <= 0) return all;
    const size_t margin = std::max(rendered.soundFrames / 20, static_cast<size_t>(rendered.rateHz / 500));
    return std::min(all, rendered.soundFrames + margin);
}

namespace {

bool plotEffectHere(const Bank& bank, int n, const std::string& bankName, const std::string& out, double seconds,
                    std::string* error, std::vector<PanelPlace>* places, const PlotStyle& style) {
    EffectSound rendered;
    renderRecord(bank[n], kDefaultEmulator, kOplNativeRateHz, seconds, &rendered);
    MonoSound sound = monoOf(rendered);
    sound.samples.resize(shownSamples(rendered, seconds > 0));
    const double lengthMs = std::max(1.0, 1000.0 * sound.samples.size() / sound.rateHz);
    const FrequencyAxis axis = frequencyAxis(style);

    Page page;
    if (!page.begin(out, kPlotWidth, kPlotHeight, error)) return false;
    plstream& pls = *page;
    pls.adv(0);
    const std::string title = plotTitle(bank, n, bankName, rendered.heard);
    pls.col0(kInk);
    pls.vpor(0, 1, 0, 1);
    pls.wind(0, 1, 0, 1);
    pls.schr(0, 1.1);
    pls.ptex(0.5, 0.96, 1, 0, 0.5, title.c_str());
    pls.schr(0, 0.75);
    const double x0 = 0.09, x1 = 0.9;
    std::vector<PanelPlace> placed;

    // The waveform: the least and the largest sample of each column.
    const WaveColumns wave = waveColumns(sound);
    const double peak = wave.peak;
    pls.vpor(x0, x1, 0.73, 0.9);
    pls.wind(0, lengthMs, -peak, peak);
    {
        std::vector<PLFLT> x(wave.timeMs.begin(), wave.timeMs.end()), y(wave.high.begin(), wave.high.end());
        for (size_t c = wave.timeMs.size(); c-- > 0;) {
            x.push_back(wave.timeMs[c]);
            y.push_back(wave.low[c]);
        }
        pls.col0(kWave);
        if (!x.empty()) pls.fill(static_cast<PLINT>(x.size()), x.data(), y.data());
    }
    pls.col0(kInk);
    pls.box("bcnst", 0, 0, "bcnstv", 0, 0);
    pls.lab("", "amplitude", "");
    pls.mtex("t", 0.8, 0, 0, "Waveform (full scale 1)");
    placed.push_back(placeOf(x0, x1, 0.73, 0.9, kPlotWidth, kPlotHeight, 0, lengthMs, -peak, peak));

    // The envelope, with the phases of both operators from the rate tables.
    const EnvelopePhases phases = envelopePhasesOf(bank[n]);
    drawPhases(pls, phases.modulator, "mod", kModulatorColour, 0.645, 0.623, x0, x1, 0.58, 0.34, lengthMs);
    drawPhases(pls, phases.carrier, "car", kCarrierColour, 0.62, 0.598, x0, x1, 0.58, 0.34, lengthMs);
    pls.schr(0, 0.75);
    pls.vpor(x0, x1, 0.34, 0.58);
    pls.wind(0, lengthMs, kEnvelopeFloorDb, 0);
    pls.col0(kGrid);
    pls.box("g", 0, 0, "g", 0, 0);
    drawEnvelope(pls, envelopeDb(sound), 2.5);
    pls.col0(kInk);
    pls.box("bcnst", 0, 0, "bcnstv", 0, 0);
    pls.lab("", "level (dB of full scale)", "");
    pls.mtex("t", 4.6, 0, 0,
             "Envelope (RMS of 5 ms), and each operator's attack, decay and release from the rate tables");
    placed.push_back(placeOf(x0, x1, 0.34, 0.58, kPlotWidth, kPlotHeight, 0, lengthMs, kEnvelopeFloorDb, 0));

    // The spectrogram, with its scale.
    pls.vpor(x0, x1, 0.07, 0.28);
    pls.wind(0, lengthMs, axis.from, axis.to);
    Spectrogram spectrogram = spectrogramOf(sound, axis);
    drawSpectrogram(pls, spectrogram, lengthMs, axis);
    pls.col0(kInk);
    labelFrequencies(pls, axis, lengthMs, false, 0);
    pls.lab("time (ms)", axis.log ? "frequency (Hz)" : "frequency (kHz)", "");
    pls.mtex("t", 0.8, 0, 0, "Spectrogram (dB below the loudest)");
    placed.push_back(placeOf(x0, x1, 0.07, 0.28, kPlotWidth, kPlotHeight, 0, lengthMs, axis.from, axis.to));
    placed.back().logY = axis.log;
    {
        PLFLT width, height;
        PLINT labelOpts[1] = {PL_COLORBAR_LABEL_BOTTOM};
        const char* labels[1] = {"dB"};
        const char* axisOpts[1] = {"bcvtm"};
        PLFLT ticks[1] = {0};
        PLINT subTicks[1] = {0};
        PLINT values[1] = {2};
        PLFLT range[2] = {kSpectrogramFloorDb, 0};
        const PLFLT* valueRows[1] = {range};
        pls.colorbar(&width, &height, PL_COLORBAR_IMAGE, PL_POSITION_RIGHT, 0.02, 0, 0.025, 1, 0, 0, 0, 0, 0, 0, 0, 1,
                     labelOpts, labels, 1, axisOpts, ticks, subTicks, values, valueRows);
    }
    if (places) *places = placed;
    return page.end(error);
}

bool plotSheetHere(const Bank& bank, const std::string& bankName, const std::string& out, int jobs, std::string* error,
                   std::vector<PanelPlace>* places, const PlotStyle& style) {
    Page page;
    if (!page.begin(out, kSheetWidth, kSheetHeight, error)) return false;
    plstream& pls = *page;
    const FrequencyAxis axis = frequencyAxis(style);
    pls.adv(0);
    pls.col0(kInk);
    pls.vpor(0, 1, 0, 1);
    pls.wind(0, 1, 0, 1);
    pls.schr(0, 0.6);
    pls.ptex(0.5, 0.975, 1, 0, 0.5,
             (bankName + ": envelope (dB of full scale, right) over spectrogram (" + (axis.log ? "Hz" : "kHz") +
              ", left) of each effect" + (style.sameScale ? ", all on one time scale" : ""))
                 .c_str());
    constexpr int kColumns = 4, kRows = 7;
    const double left = 0.04, right = 0.985, top = 0.955, bottom = 0.02;
    const double cellW = (right - left) / kColumns, cellH = (top - bottom) / kRows;
    std::vector<PanelPlace> placed;
    std::vector<std::vector<OplWrite>> writes;
    for (const EffectRecord& r : bank.effects) writes.push_back(recordWrites(r));
    const std::vector<bool> skip(kEffectCount, false);
    // One time scale for all: the longest sound's, known once all are made.
    double commonMs = 0;
    auto panel = [&](int n, EffectSound& rendered) {
        const int column = n % kColumns, row = n / kColumns;
        const double x0 = left + column * cellW + 0.015, x1 = left + (column + 1) * cellW - 0.03;
        const double y1 = top - row * cellH - 0.012, y0 = top - (row + 1) * cellH + 0.022;
        MonoSound sound = monoOf(rendered);
        sound.samples.resize(shownSamples(rendered, false));
        const double lengthMs = commonMs > 0 ? commonMs : std::max(1.0, 1000.0 * sound.samples.size() / sound.rateHz);
        pls.vpor(x0, x1, y0, y1);
        pls.schr(0, 0.45);
        char title[96];
        if (!rendered.heard && recordIsEmpty(bank[n])) {
            // An empty slot holds no effect: a small mark says it is there.
            pls.wind(0, 1, 0, 1);
            PLFLT x[4] = {0.46, 0.54, 0.54, 0.46}, y[4] = {0.44, 0.44, 0.56, 0.56};
            pls.col0(kSilent);
            pls.fill(4, x, y);
            std::snprintf(title, sizeof title, "fx %d: empty", n);
            pls.mtex("t", 0.8, 0, 0, title);
            pls.col0(kInk);
            placed.push_back(placeOf(x0, x1, y0, y1, kSheetWidth, kSheetHeight, 0, 1, 0, 1));
            return true;
        }
        if (!rendered.heard) {
            pls.wind(0, 1, 0, 1);
            PLFLT x[4] = {0, 1, 1, 0}, y[4] = {0, 0, 1, 1};
            pls.col0(kSilent);
            pls.fill(4, x, y);
            pls.col0(kInk);
            pls.box("bc", 0, 0, "bc", 0, 0);
            pls.schr(0, 0.8);
            pls.ptex(0.5, 0.45, 1, 0, 0.5, "silent");
            pls.schr(0, 0.45);
            std::snprintf(title, sizeof title, "fx %d: silent", n);
            pls.mtex("t", 0.8, 0, 0, title);
            placed.push_back(placeOf(x0, x1, y0, y1, kSheetWidth, kSheetHeight, 0, 1, 0, 1));
            return true;
        }
        // At most four time ticks, at 1, 2 or 5 times a power of ten.
        double tick = std::pow(10.0, std::floor(std::log10(lengthMs / 4)));
        for (double step : {1.0, 2.0, 5.0, 10.0})
            if (lengthMs / (tick * step) <= 4) {
                tick *= step;
                break;
            }
        pls.wind(0, lengthMs, axis.from, axis.to);
        drawSpectrogram(pls, spectrogramOf(sound, axis), 1000.0 * sound.samples.size() / sound.rateHz, axis);
        pls.col0(kInk);
        labelFrequencies(pls, axis, lengthMs, true, tick);
        pls.wind(0, lengthMs, kEnvelopeFloorDb, 0);
        drawEnvelope(pls, envelopeDb(sound), 2);
        pls.col0(kInk);
        pls.box("", 0, 0, "cmstv", 30, 0);
        const NearestNote note = nearestNote(carrierHz(bank[n]));
        std::snprintf(title, sizeof title, "fx %d: %.0f ms, %s", n, 1000.0 * rendered.soundFrames / sound.rateHz,
                      note.name.empty() ? "no note" : note.name.c_str());
        pls.mtex("t", 0.8, 0, 0, title);
        placed.push_back(placeOf(x0, x1, y0, y1, kSheetWidth, kSheetHeight, 0, lengthMs, kEnvelopeFloorDb, 0));
        return true;
    };
    if (style.sameScale) {
        // Every sound first (shown as far as it goes), then the panels.
        std::vector<EffectSound> sounds(kEffectCount);
        auto keep = [&](int n, EffectSound& rendered) {
            rendered.samples.resize(shownSamples(rendered, false));
            if (rendered.heard) commonMs = std::max(commonMs, 1000.0 * rendered.samples.size() / rendered.rateHz);
            sounds[static_cast<size_t>(n)] = std::move(rendered);
            return true;
        };
        if (!renderEach(writes, skip, kDefaultEmulator, kOplNativeRateHz, 0, jobs, keep, error)) return false;
        for (int n = 0; n < kEffectCount; ++n) panel(n, sounds[static_cast<size_t>(n)]);
    } else if (!renderEach(writes, skip, kDefaultEmulator, kOplNativeRateHz, 0, jobs, panel, error)) {
        return false;
    }
    pls.schr(0, 1);
    if (places) *places = placed;
    return page.end(error);
}

// What a drawing in a process of its own sends back: whether it was made,
// why not, and the places of its panels.
struct DrawnReport {
    int32_t ok = 0, errorBytes = 0, places = 0;
};

// Ends a drawing apart with its report.
void reportDrawing(bool ok, const std::string& why, const std::vector<PanelPlace>& drawn) {
    DrawnReport r;
    r.ok = ok ? 1 : 0;
    r.errorBytes = static_cast<int32_t>(why.size());
    r.places = static_cast<int32_t>(drawn.size());
    std::string bytes(reinterpret_cast<const char*>(&r), sizeof r);
    bytes += why;
    if (!drawn.empty()) bytes.append(reinterpret_cast<const char*>(drawn.data()), drawn.size() * sizeof(PanelPlace));
    std::fflush(stderr);
    _exit(pwrite(drawingReportFd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()) ? 0 : 1);
}

// Draws in a process of its own. PLplot, Cairo, Pango and GLib do not all
// survive a lack of memory or of threads: GLib ends the process when it
// cannot start a thread, and an allocation that fails deep in Cairo can
// crash it. Drawn apart, such an end costs the drawing, said in one line,
// and never the command; what that process printed on stderr is passed on
// only when it ended by itself. The drawing writes its picture as any
// output is written (whole, or not at all).
bool drawApart(const std::function<bool(std::string* error, std::vector<PanelPlace>* places)>& draw, std::string* error,
               std::vector<PanelPlace>* places, bool* crashed) {
    *crashed = false;
    int report = anonymousFile(), said = anonymousFile();
    if (report < 0 || said < 0) {
        if (report >= 0) close(report);
        if (said >= 0) close(said);
        std::vector<PanelPlace> ignored;
        return draw(error, places ? places : &ignored);
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) {
        close(report);
        close(said);
        *error = "cannot start the drawing: " + hostErrorText(errno);
        return false;
    }
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(1);
        dup2(said, STDERR_FILENO);
        drawingReportFd = report;
        std::string why;
        std::vector<PanelPlace> drawn;
        const bool ok = draw(&why, &drawn);
        reportDrawing(ok, why, drawn);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    const std::string bytes = everythingIn(report), text = everythingIn(said);
    close(report);
    close(said);
    DrawnReport r;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || bytes.size() < sizeof r) {
        *crashed = true;
        rlimit limit{};
        const bool limited = getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
        *error = fewDescriptorsLeft()  ? whyPlplotFailed("")
                 : limited             ? notEnoughMemoryToDraw()
                 : WIFSIGNALED(status) ? std::string("the drawing ended by the signal ") + strsignal(WTERMSIG(status))
                                       : "the drawing ended before it was done";
        return false;
    }
    std::memcpy(&r, bytes.data(), sizeof r);
    // Its notes when it was drawn; a failure is its one line.
    if (r.ok != 0) std::fputs(text.c_str(), stderr);
    const size_t placeBytes = static_cast<size_t>(r.places) * sizeof(PanelPlace);
    if (bytes.size() < sizeof r + static_cast<size_t>(r.errorBytes) + placeBytes) {
        *error = "the drawing ended before it was done";
        return false;
    }
    *error = bytes.substr(sizeof r, static_cast<size_t>(r.errorBytes));
    if (places) {
        places->resize(static_cast<size_t>(r.places));
        if (placeBytes > 0) std::memcpy(places->data(), bytes.data() + sizeof r + r.errorBytes, placeBytes);
    }
    return r.ok != 0;
}

}  // namespace

bool plotEffect(const Bank& bank, int n, const std::string& bankName, const std::string& out, double seconds,
                std::string* error, std::vector<PanelPlace>* places, const PlotStyle& style) {
    bool crashed;
    return drawApart(
        [&](std::string* why, std::vector<PanelPlace>* drawn) {
            return plotEffectHere(bank, n, bankName, out, seconds, why, drawn, style);
        },
        error, places, &crashed);
}

bool plotSheet(const Bank& bank, const std::string& bankName, const std::string& out, int jobs, std::string* error,
               std::vector<PanelPlace>* places, const PlotStyle& style) {
    bool crashed;
    if (drawApart(
            [&](std::string* why, std::vector<PanelPlace>* drawn) {
                return plotSheetHere(bank, bankName, out, jobs, why, drawn, style);
            },
            error, places, &crashed))
        return true;
    if (!crashed || jobs == 1) return false;
    // Short of memory with many effects rendered at once: once more with
    // one at a time, which leaves the drawing the most.
    const std::string first = *error;
    if (!drawApart(
            [&](std::string* why, std::vector<PanelPlace>* drawn) {
                return plotSheetHere(bank, bankName, out, 1, why, drawn, style);
            },
            error, places, &crashed))
        return false;
    sayLine("sfxtool: note: the drawing ran out of memory with every job at once; drawn again with 1 job");
    return true;
}
