// sfxtool plot and sfxtool sheet: pictures of a bank's effects.
#include <cstdio>
#include <string>

#include "tools/sfxtool/cli/commands.h"
#include "tools/sfxtool/cli/arguments.h"
#include "tools/sfxtool/cli/bank_files.h"
#include "tools/sfxtool/picture/plot.h"

namespace {

struct PlotOptions {
    std::string bank, effect, out;
    double seconds = 0;
    int jobs = 0;  // sheet: 0, every core
    PlotStyle style;
};

int runPlot(const PlotOptions& o) {
    int n = effectArgument("plot", o.effect);
    if (n < 0) return 2;
    Bank bank;
    if (!readBankAt(o.bank, &bank)) return 1;
    std::string error;
    if (plotEffect(bank, n, hostBaseName(o.bank), o.out, o.seconds, &error, nullptr, o.style)) return 0;
    say("plot", "cannot write " + o.out + ": " + error);
    return 1;
}

int runSheet(const PlotOptions& o) {
    Bank bank;
    if (!readBankAt(o.bank, &bank)) return 1;
    std::string error;
    if (plotSheet(bank, hostBaseName(o.bank), o.out, o.jobs, &error, nullptr, o.style)) return 0;
    say("sheet", "cannot write " + o.out + ": " + error);
    return 1;
}

}  // namespace

void addPictureCommands(CLI::App& app) {
    static PlotOptions plot;
    CLI::App* p = app.add_subcommand("plot", "Draw an effect's waveform, envelope and spectrogram");
    p->add_option("BANK", plot.bank, "The bank file (.SFX)")->required();
    p->add_option("N", plot.effect, "Effect number 0 to 25")->required();
    p->add_option("OUT", plot.out, "The picture: OUT.png or OUT.svg")->required();
    p->add_option("--seconds", plot.seconds,
                  "The length drawn (default: the sound to its end and a twentieth more, at most 10 s)")
        ->check(secondsValidator());
    p->add_flag("--linear", plot.style.linearFrequency,
                "A linear frequency axis, 0 to 11 kHz (default: logarithmic, 40 Hz to 11 kHz)");
    p->footer(
        "The title names the note (the carrier's frequency). The envelope marks where each operator's attack,\n"
        "decay and release end, from the chip's rate tables; the render is the default emulator's (Nuked OPL3)\n"
        "at 49716 Hz.");
    registerCommand(p, [] { return runPlot(plot); });

    static PlotOptions sheet;
    CLI::App* s = app.add_subcommand("sheet", "Draw all 26 effects of a bank as small panels on one page");
    s->add_option("BANK", sheet.bank, "The bank file (.SFX)")->required();
    s->add_option("OUT", sheet.out, "The picture: OUT.png or OUT.svg")->required();
    addJobsOption(s, &sheet.jobs);
    s->add_flag("--same-scale", sheet.style.sameScale,
                "One time scale for every panel, the longest sound's (default: each panel fitted to its sound)");
    s->add_flag("--linear", sheet.style.linearFrequency,
                "A linear frequency axis, 0 to 11 kHz (default: logarithmic, 40 Hz to 11 kHz)");
    s->footer(
        "A silent effect's panel is grey; an empty slot (every field 0 but connection and feedback) has a "
        "small mark.");
    registerCommand(s, [] { return runSheet(sheet); });
}
