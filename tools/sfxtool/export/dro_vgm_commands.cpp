// sfxtool dro and vgm: the commands.
#include <cmath>
#include <cstdio>

#include "tools/sfxtool/export/dro_vgm.h"
#include "tools/sfxtool/cli/arguments.h"
#include "tools/sfxtool/cli/bank_files.h"
#include "tools/sfxtool/cli/commands.h"
#include "tools/sfxtool/cli/output.h"
#include "bank/play_writes.h"
#include "tools/sfxtool/render/render.h"

namespace {

struct CaptureOptions {
    std::string bank, effect, out;
    double seconds = 0;
    bool asPlayed = false;
};

// The length of a capture (captureSeconds). *silent is the note for an
// effect that makes no sound (empty when it does).
double captureSecondsOf(const CaptureOptions& o, int n, int channel, const std::vector<OplWrite>& writes,
                        std::string* silent) {
    bool heard = true;
    double seconds = captureSeconds(writes, o.seconds, &heard);
    silent->clear();
    if (!heard) *silent = noSoundMessage(n, channel, writes);
    return seconds;
}

int runCapture(const CaptureOptions& o, const std::string& command) {
    int n = effectArgument(command, o.effect);
    if (n < 0) return 2;
    Bank bank;
    if (!readBankAt(o.bank, &bank)) return 1;
    const EffectRecord& effect = bank[n];
    std::vector<OplWrite> writes = recordWrites(effect);
    std::string silent;
    double seconds = captureSecondsOf(o, n, effect.channel, writes, &silent);
    char length[32];
    std::snprintf(length, sizeof length, "%.3g s", seconds);
    if (!silent.empty()) say(command, silent + "; " + o.out + " holds " + length + " of silence");
    std::string bytes =
        command == "dro" ? droOfPlay(writes, seconds, o.asPlayed)
                         : vgmOfPlay(writes, seconds, o.asPlayed, effectTag(hostBaseName(o.bank), n, effect.channel));
    return writeFileAtomically(o.out, bytes) ? 0 : 1;
}

}  // namespace

void addCaptureCommands(CLI::App& app) {
    // dro and vgm take the same arguments.
    static CaptureOptions dro, vgm;
    struct Capture {
        const char* name;
        CaptureOptions* options;
        const char* what;
        const char* file;
        const char* footer;
    };
    const Capture captures[] = {
        {"dro", &dro, "Write an effect as a DOSBox Raw OPL capture (DRO 2.0, OPL2)", "The .dro file",
         "At time 0 the write 0x01 = 0x20 (wave-select enable: an OPL2 plays wave forms 1 to 3\n"
         "only with it) and the fifteen writes of one play, then a pause of the length (in whole\n"
         "milliseconds); without --seconds the length is the one 'wav' gives."},
        {"vgm", &vgm, "Write an effect as a VGM 1.51 log for the YM3812", "The .vgm file",
         "At time 0 the write 0x01 = 0x20 (wave-select enable: an OPL2 plays wave forms 1 to 3\n"
         "only with it) and the fifteen writes of one play, then a wait of the length in\n"
         "44100 Hz samples; the GD3 tag names the bank and the effect."},
    };
    for (const Capture& c : captures) {
        CLI::App* d = app.add_subcommand(c.name, c.what);
        d->add_option("BANK", c.options->bank, "The bank file (.SFX)")->required();
        d->add_option("N", c.options->effect, "Effect number 0 to 25")->required();
        d->add_option("OUT", c.options->out, c.file)->required();
        d->add_option("--seconds", c.options->seconds, kSecondsHelp)->check(secondsValidator());
        d->add_flag("--as-played", c.options->asPlayed,
                    "Only the fifteen writes the editor makes, without 0x01 = 0x20 (an OPL2 then plays every "
                    "wave form as a sine)");
        d->footer(c.footer);
        CaptureOptions* options = c.options;
        std::string name = c.name;
        registerCommand(d, [options, name] { return runCapture(*options, name); });
    }
}
