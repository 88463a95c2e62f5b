// Start-up and shutdown, and the editor's globals that belong to them.
#pragma once

#include <string>

constexpr int kNoticeCount = 7;
// Numbered 1 to 7; element 0 is not used.
extern std::string noticeTexts[kNoticeCount + 1];
// The loaded bank's name; empty when none is loaded.
extern std::string currentFileName;

// The bank file name a command tail names: its base name in capitals plus
// ".SFX", or empty when the tail is blank.
std::string bankNameFromCommandTail(const std::string& tail);

void unscrambleNoticeTexts();
// Start-up, then the main loop; does not return.
[[noreturn]] void runEditor();
// Silences the chip, returns to text mode and ends the program.
[[noreturn]] void shutDown();
