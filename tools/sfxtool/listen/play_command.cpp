// sfxtool play: effects of a bank on the default audio device, or on a
// board (--device serial:PATH or retrowave:PATH), or on both.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bank/play_writes.h"
#include "host/interrupt.h"
#include "opl/opl_emulator.h"
#include "opl/opl_sinks.h"
#include "tools/sfxtool/cli/arguments.h"
#include "tools/sfxtool/cli/bank_files.h"
#include "tools/sfxtool/cli/commands.h"
#include "tools/sfxtool/design/design_adapters.h"
#include "tools/sfxtool/render/render.h"
#ifdef SFXTOOL_WITH_AUDIO
#include "hosts/sdl/sdl_player.h"
#endif

namespace {

struct PlayOptions {
    std::string bank, effect;
    std::string emulator = kDefaultEmulator;
    std::string chip = "opl3";
    std::string device;  // a sink of another kind, KIND:ARGUMENT
    bool alsoEmulate = false;
    bool loop = false;
    double seconds = 0;
    int jobs = 0;  // the effects rendered at once to learn how long they play (0: one for each core)
};

void tell(const std::string& text) { say("play", text); }

// The status of a run that Ctrl+C ended, as a shell reports it.
constexpr int kInterruptedStatus = 130;
// How often a play on a board alone looks for Ctrl+C and for the board.
constexpr auto kBoardLook = std::chrono::milliseconds(5);

struct Item {
    int n;
    std::vector<OplWrite> writes;
    double seconds;
};

// The effects to play and how long each lasts: until its render has died
// away (or for --seconds); false and the status when there is nothing to
// play or it cannot be rendered.
bool playItems(const PlayOptions& o, std::vector<Item>* items, int* status) {
    const bool all = o.effect == "all";
    const int only = all ? 0 : parseEffectNumber(o.effect);
    if (only < 0) {
        tell("the effect number must be 0 to 25 or 'all', not '" + o.effect + "'");
        *status = 2;
        return false;
    }
    Bank bank;
    if (!readBankAt(o.bank, &bank)) {
        *status = 1;
        return false;
    }
    std::vector<std::vector<OplWrite>> writes;
    std::vector<bool> skip;
    for (int n = 0; n < kEffectCount; ++n) {
        writes.push_back(recordWrites(bank[n]));
        skip.push_back(!all && n != only);
    }
    std::string error;
    bool rendered = renderEach(
        writes, skip, chipEmulator(o.emulator, o.chip), kOplNativeRateHz, o.seconds, o.jobs,
        [&](int n, EffectSound& sound) {
            if (skip[static_cast<size_t>(n)]) return true;
            if (!sound.heard) {
                if (!all) tell(noSoundMessage(n, bank[n].channel, writes[static_cast<size_t>(n)]));
                return true;
            }
            items->push_back(
                {n, writes[static_cast<size_t>(n)], static_cast<double>(sound.samples.size()) / sound.rateHz});
            return true;
        },
        &error);
    if (!rendered) {
        tell("cannot render the effects: " + error);
        *status = 1;
        return false;
    }
    if (items->empty()) {
        if (all) tell("no effect of " + o.bank + " makes a sound");
        *status = 0;
        return false;
    }
    return true;
}

// Lets the seconds pass for a board playing alone; false at Ctrl+C or when
// the board is lost.
bool waitWhileBoardPlays(OplSink& board, double seconds) {
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds));
    while (std::chrono::steady_clock::now() < until) {
        if (interrupted() || board.lost(nullptr)) return false;
        std::this_thread::sleep_for(kBoardLook);
    }
    return !interrupted();
}

int runPlay(const PlayOptions& o) {
    const bool onDevice = o.device.empty() || o.alsoEmulate;
#ifndef SFXTOOL_WITH_AUDIO
    if (onDevice) {
        tell("this sfxtool was built without the desktop backend (SDL), so it has no audio");
        return 1;
    }
#endif
    std::vector<Item> items;
    int status = 0;
    if (!playItems(o, &items, &status)) return status;
    stopOnInterrupt();
    std::string error;
    // The board, reset the board's way as it opens.
    std::unique_ptr<OplSink> board;
    if (!o.device.empty()) {
        OplSinkChoice choice;
        parseOplSinkChoice(o.device, &choice, &error);  // the option's check has passed it
        board = makeOplSink(choice, &error);
        if (!board) {
            tell(error);
            return 1;
        }
    }
    std::string playedOn = board ? board->describe() : "";
#ifdef SFXTOOL_WITH_AUDIO
    std::unique_ptr<EffectPlayer> player;
    if (onDevice) {
        player = std::make_unique<EffectPlayer>();
        if (!player->open(chipEmulator(o.emulator, o.chip), &error)) {
            tell("no audio device: " + error);
            return 1;
        }
        playedOn +=
            (board ? " and the emulated chip (" + chipEmulator(o.emulator, o.chip) + ") on " : "") + player->describe();
    }
#endif
    std::printf("playing %s on %s%s\n", o.bank.c_str(), playedOn.c_str(), o.loop ? " (Ctrl+C stops)" : "");
    // The end, however it comes: the device silent, the board's channels
    // keyed off.
    auto end = [&](int result) {
#ifdef SFXTOOL_WITH_AUDIO
        if (player) player->silence();
#endif
        if (board) board->finish();
        return result;
    };
    bool boardLost = false;
    do {
        for (const Item& item : items) {
            std::printf("effect %d (%.2f s)\n", item.n, item.seconds);
            std::fflush(stdout);
            if (board && !boardLost)
                for (const OplWrite& w : item.writes) board->write(w);
            bool playing = true;
#ifdef SFXTOOL_WITH_AUDIO
            if (player) playing = player->play(item.writes, item.seconds);
#endif
            if (board && !boardLost && !onDevice) playing = waitWhileBoardPlays(*board, item.seconds);
            std::string reason;
            if (board && !boardLost && board->lost(&reason)) {
                boardLost = true;
                tell(board->describe() + " is lost (" + reason + ")" +
                     (onDevice ? "; the emulated chip plays on" : ""));
                if (!onDevice) return end(1);
            }
            if (!playing) {
#ifdef SFXTOOL_WITH_AUDIO
                if (player) player->silence();
#endif
                std::printf("stopped\n");
                return end(kInterruptedStatus);
            }
        }
    } while (o.loop);
    return end(boardLost ? 1 : 0);
}

// --device: a sink other than the emulators, KIND:ARGUMENT.
CLI::Validator deviceValidator() {
    return CLI::Validator(
        [](std::string& text) {
            OplSinkChoice choice;
            std::string error;
            if (parseOplSinkChoice(text, &choice, &error) && !choice.emulated && !choice.alsoEmulated)
                return std::string();
            return "--device takes a board, serial:PATH or retrowave:PATH (or a sink KIND:ARGUMENT), not '" + text +
                   "'";
        },
        "KIND:PATH");
}

}  // namespace

void addPlayCommand(CLI::App& app) {
    static PlayOptions play;
    CLI::App* p = app.add_subcommand("play", "Play effects of a bank on the default audio device or on a board");
    p->add_option("BANK", play.bank, "The bank file (.SFX)")->required();
    p->add_option("N", play.effect, "Effect number 0 to 25, or 'all' for one after the other")->required();
    addEmulatorOptions(p, &play.emulator, &play.chip);
    p->add_option("--device", play.device,
                  "Play on a board instead: serial:PATH (OPL2 Audio Board, OPL3 Duo) or retrowave:PATH (RetroWave "
                  "OPL3)")
        ->check(deviceValidator());
    p->add_flag("--also-emulate", play.alsoEmulate, "With --device: the emulator plays on the audio device too");
    p->add_flag("--loop", play.loop, "Play again and again until Ctrl+C");
    p->add_option("--seconds", play.seconds, "Play each effect for at most this long (default: until it has ended)")
        ->check(secondsValidator());
    addJobsOption(p, &play.jobs);
    p->footer(
        "Each effect plays as the editor plays it (no 0x01 = 0x20: with --chip opl2 its wave forms sound as\n"
        "sines, as on an AdLib), until it has died away; effects that make no sound are\n"
        "skipped. Ctrl+C stops at once and silences (on a board: every channel keyed off). A board is reset\n"
        "as it opens; one that is lost while playing (unplugged) ends the play with status 1, unless the\n"
        "emulator plays too. SDL's SDL_AUDIODRIVER chooses the audio system.");
    registerCommand(p, [] {
        if (play.alsoEmulate && play.device.empty()) {
            tell("--also-emulate goes with --device");
            return 2;
        }
        return runPlay(play);
    });
}
