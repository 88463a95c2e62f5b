// What every command does with its arguments, and how it speaks to the user.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

// One line on stderr: "sfxtool COMMAND: TEXT".
void say(const std::string& command, const std::string& text);
// One line on stderr as it is given, but for its control characters (a
// file name may hold a line end or an escape), each shown as \xNN: every
// message is one line, and none plays tricks on a terminal.
void sayLine(const std::string& line);
// "a", "a and b", "a, b and c".
std::string listInWords(const std::vector<std::string>& items);

// The effect number 0 to 25 of the text; -1 for anything else.
int parseEffectNumber(const std::string& text);
// The same, saying what is wrong (under the command's name) when it is -1.
int effectArgument(const std::string& command, const std::string& text);

// --seconds of the commands that render or capture a sound.
constexpr double kLongestSeconds = 600.0;
extern const char* const kSecondsHelp;
// Like CLI::Range(0.001, 600), but a "nan" is refused too.
CLI::Validator secondsValidator();
// A number from low to high ("nan" refused): "the WHAT must be a number
// [of UNIT] from LOW to HIGH, not TEXT".
CLI::Validator numberValidator(double low, double high, const std::string& what, const std::string& unit = "");

// --seed: a whole number of 64 bits in decimal digits ("", "-1" and one
// too large refused, which would otherwise be taken as 0, 2^64 - 1 and 2^64 - 1).
CLI::Validator seedValidator();

// --jobs of the commands that render many sounds: how many cores they use
// (*jobs stays 0, every core this process may run on, when it is not given).
void addJobsOption(CLI::App* command, int* jobs);

// --emulator and --chip of the commands that sound effects: the emulator
// (nuked, mame or woody) and the chip it plays, "opl3" (the card the editor
// was made on: every wave form plays) or "opl2" (a YM3812, as on an AdLib:
// wave forms only after 0x01 = 0x20).
void addEmulatorOptions(CLI::App* command, std::string* emulator, std::string* chip);
// --as-played of the commands that sound effects: only the editor's
// fifteen writes, without 0x01 = 0x20 before them.
void addAsPlayedOption(CLI::App* command, bool* asPlayed);
// The name createOplEmulator takes for the two.
std::string chipEmulator(const std::string& emulator, const std::string& chip);
