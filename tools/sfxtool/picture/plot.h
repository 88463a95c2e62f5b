// Pictures of effects through PLplot's Cairo drivers: one effect's
// waveform, envelope (with the phases of each operator) and spectrogram,
// or a sheet of small panels of all 26.
#pragma once

#include <string>
#include <vector>

#include "bank/bank.h"
#include "tools/sfxtool/design/design_adapters.h"
#include "tools/sfxtool/picture/plot_numbers.h"

// Where a panel sits on the page: in pixels from the top left, and the
// ranges of its axes.
struct PanelPlace {
    int left, top, right, bottom;   // pixels, inclusive
    double xFrom, xTo, yFrom, yTo;  // axis values at left/right and bottom/top
    bool logY = false;              // yFrom and yTo are log10 of the axis' values
};

// How the pictures are drawn.
struct PlotStyle {
    // The spectrograms' frequency axis: logarithmic (kLogAxisLowHz to 11 kHz,
    // as the ear hears pitch) or linear (0 to 11 kHz).
    bool linearFrequency = false;
    // The sheet: one time scale (the longest sound's) for every panel.
    bool sameScale = false;
};

// The time a picture of a render spans: with no length asked for, the
// sound to its end (its last sample above the chip's silence) and a
// twentieth more, at least 2 ms; else the whole render. In samples.
size_t shownSamples(const EffectSound& rendered, bool lengthAsked);

// The page sizes in pixels (PNG) or points (SVG).
constexpr int kPlotWidth = 1200, kPlotHeight = 960;
constexpr int kSheetWidth = 1600, kSheetHeight = 1900;
// The colour of the envelope line, on the plot and on every panel of the sheet.
constexpr int kEnvelopeRgb[3] = {0, 230, 255};
// The colour a silent slot's panel is filled with on the sheet.
constexpr int kSilentRgb[3] = {200, 200, 200};

// The title of an effect's plot: "Effect 1 of DEMO.SFX: C#5 -11 cents,
// 550.7 Hz", the note of its carrier's frequency as sfxtool info gives it,
// and " (silent)" when it makes no sound.
std::string plotTitle(const Bank& bank, int n, const std::string& bankName, bool heard);

// Effect n of the bank (bankName for the title) to OUT.png or OUT.svg;
// seconds 0 renders until the sound has ended. The places of the three
// panels (waveform, envelope, spectrogram) go to *places when given.
// False and *error when the driver is missing or the file cannot be made.
bool plotEffect(const Bank& bank, int n, const std::string& bankName, const std::string& out, double seconds,
                std::string* error, std::vector<PanelPlace>* places = nullptr, const PlotStyle& style = {});

// All 26 effects of the bank, each an envelope over its spectrogram; a
// silent effect's panel is grey, an empty slot has a small mark. The
// effects render on up to `jobs` cores (0: on every one). *places receives
// the 26 panels' places.
bool plotSheet(const Bank& bank, const std::string& bankName, const std::string& out, int jobs, std::string* error,
               std::vector<PanelPlace>* places = nullptr, const PlotStyle& style = {});
