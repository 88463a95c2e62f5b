// Each command family adds its commands to sfxtool's command line and runs
// from there.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>

// A command's action returns the exit status.
using CommandAction = std::function<int()>;
void registerCommand(CLI::App* command, CommandAction action);
// The action of the innermost command given on the command line; empty when
// none of them has one.
CommandAction actionOf(CLI::App& app);

void addRunCommand(CLI::App& app);          // run
void addInspectCommands(CLI::App& app);     // regs, show
void addWavCommand(CLI::App& app);          // wav
void addCaptureCommands(CLI::App& app);     // dro, vgm
void addSbiCommands(CLI::App& app);         // sbi export, sbi import
void addHeaderCommand(CLI::App& app);       // header
void addAsmCommand(CLI::App& app);          // asm
void addDesignCommands(CLI::App& app);      // generate, mutate, random, match
void addPlayCommand(CLI::App& app);         // play
void addPictureCommands(CLI::App& app);     // plot, sheet
void addInstrumentCommands(CLI::App& app);  // list, import, export
