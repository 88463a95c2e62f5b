// sfxtool play: effects of a bank on the default audio device.
#include <cstdio>
#include <string>
#include <vector>

#include "opl/opl_emulator.h"
#include "tools/sfxtool/cli/commands.h"
#include "tools/sfxtool/cli/arguments.h"
#include "tools/sfxtool/cli/bank_files.h"
#include "bank/play_writes.h"
#include "tools/sfxtool/design/design_adapters.h"
#include "tools/sfxtool/render/render.h"
#ifdef SFXTOOL_WITH_AUDIO
#include "hosts/sdl/sdl_player.h"
#endif

namespace {

struct PlayOptions {
    std::string bank, effect;
    std::string emulator = kDefaultEmulator;
    bool loop = false;
    double seconds = 0;
    int jobs = 0;  // the effects rendered at once to learn how long they play (0: one for each core)
};

void tell(const std::string& text) { say("play", text); }

#ifdef SFXTOOL_WITH_AUDIO
// The status of a run that Ctrl+C ended, as a shell reports it.
constexpr int kInterruptedStatus = 130;

int runPlay(const PlayOptions& o) {
    const bool all = o.effect == "all";
    const int only = all ? 0 : parseEffectNumber(o.effect);
    if (only < 0) {
        tell("the effect number must be 0 to 25 or 'all', not '" + o.effect + "'");
        return 2;
    }
    Bank bank;
    if (!readBankAt(o.bank, &bank)) return 1;
    // Each effect plays as long as its render lasts: until it has died
    // away (or for --seconds).
    struct Item {
        int n;
        std::vector<OplWrite> writes;
        double seconds;
    };
    std::vector<Item> items;
    std::vector<std::vector<OplWrite>> writes;
    std::vector<bool> skip;
    for (int n = 0; n < kEffectCount; ++n) {
        writes.push_back(recordWrites(bank[n]));
        skip.push_back(!all && n != only);
    }
    std::string error;
    bool rendered = renderEach(
        writes, skip, o.emulator, kOplNativeRateHz, o.seconds, o.jobs,
        [&](int n, EffectSound& sound) {
            if (skip[static_cast<size_t>(n)]) return true;
            if (!sound.heard) {
                if (!all) tell(noSoundMessage(n, bank[n].channel, writes[static_cast<size_t>(n)]));
                return true;
            }
            items.push_back(
                {n, writes[static_cast<size_t>(n)], static_cast<double>(sound.samples.size()) / sound.rateHz});
            return true;
        },
        &error);
    if (!rendered) {
        tell("cannot render the effects: " + error);
        return 1;
    }
    if (items.empty()) {
        if (all) tell("no effect of " + o.bank + " makes a sound");
        return 0;
    }
    EffectPlayer::stopOnInterrupt();
    EffectPlayer player;
    if (!player.open(o.emulator, &error)) {
        tell("no audio device: " + error);
        return 1;
    }
    std::printf("playing %s on %s%s\n", o.bank.c_str(), player.describe().c_str(), o.loop ? " (Ctrl+C stops)" : "");
    do {
        for (const Item& item : items) {
            std::printf("effect %d (%.2f s)\n", item.n, item.seconds);
            std::fflush(stdout);
            if (!player.play(item.writes, item.seconds)) {
                player.silence();
                std::printf("stopped\n");
                return kInterruptedStatus;
            }
        }
    } while (o.loop);
    player.silence();
    return 0;
}
#else
int runPlay(const PlayOptions&) {
    tell("this sfxtool was built without the desktop backend (SDL), so it has no audio");
    return 1;
}
#endif

}  // namespace

void addPlayCommand(CLI::App& app) {
    static PlayOptions play;
    CLI::App* p = app.add_subcommand("play", "Play effects of a bank on the default audio device");
    p->add_option("BANK", play.bank, "The bank file (.SFX)")->required();
    p->add_option("N", play.effect, "Effect number 0 to 25, or 'all' for one after the other")->required();
    p->add_option("--emulator", play.emulator, "The OPL2 emulator: nuked (default), mame or woody")
        ->check(CLI::IsMember({"nuked", "mame", "woody"}));
    p->add_flag("--loop", play.loop, "Play again and again until Ctrl+C");
    p->add_option("--seconds", play.seconds, "Play each effect for at most this long (default: until it has ended)")
        ->check(secondsValidator());
    addJobsOption(p, &play.jobs);
    p->footer(
        "Each effect plays as the editor plays it, until it has died away; effects that make no sound are\n"
        "skipped. Ctrl+C stops at once and silences. SDL's SDL_AUDIODRIVER chooses the audio system.");
    registerCommand(p, [] { return runPlay(play); });
}
