#include "app/main/sfxed_options.h"

// Laid out as sfxtool's help is, so that the manual page is made from both
// in the same way.
const char* const kSfxedHelp =
    "sfxed: the editor of OPL2 sound effect banks (.SFX), in a window, heard on an emulated chip\n"
    "Usage: sfxed [OPTIONS] [BANK...]\n"
    "\n"
    "Positionals:\n"
    "  BANK                        The bank to open: its words are read as the DOS program read them\n"
    "\n"
    "Options:\n"
    "  --help                      Print this help message and exit\n"
    "  --version                   Print the version, the OPL2 emulators and the AdPlug version, and exit\n"
    "  --                          Take the words that follow as the bank's name, even if they start with --\n"
    "\n"
    "Environment:\n"
    "  SFXED_OPL                   The OPL2 emulator, in any case: nuked (default), mame or woody, with\n"
    "                              -opl2 (nuked-opl2) the same as a plain OPL2; or a board on a serial\n"
    "                              port: serial:PATH (OPL2 Audio Board, OPL3 Duo) or retrowave:PATH\n"
    "                              (RetroWave OPL3); EMULATOR+serial:PATH for both\n"
    "\n"
    "The words are joined by single blanks and read as the DOS program read its command tail: the\n"
    "name after the last backslash, up to its first full stop, with .SFX appended, looked up in the\n"
    "current directory without regard to case. sfxed boom, sfxed boom.xyz and sfxed C:\\SOUNDS\\BOOM.SFX\n"
    "all open BOOM.SFX. Without such a file the editor starts with its start values and no file name.\n"
    "A first word that starts with -- is an option; a bank whose name starts with -- is named after a\n"
    "lone --: sfxed -- --boom opens --BOOM.SFX. Exit status: 0 after Quit or Esc, 1 when there is no\n"
    "window to be had (no display), 2 for an unknown option.\n";

SfxedCommandLine readSfxedCommandLine(const std::vector<std::string>& words) {
    SfxedCommandLine line;
    size_t first = 0;
    if (!words.empty() && words[0].rfind("--", 0) == 0) {
        if (words[0] == "--help") {
            line.action = SfxedCommandLine::Action::kHelp;
            return line;
        }
        if (words[0] == "--version") {
            line.action = SfxedCommandLine::Action::kVersion;
            return line;
        }
        if (words[0] != "--") {
            line.action = SfxedCommandLine::Action::kWrongUsage;
            line.error = "sfxed: '" + words[0] +
                         "' is not an option (see sfxed --help; a bank whose name starts with -- goes after --)\n";
            return line;
        }
        first = 1;
    }
    for (size_t i = first; i < words.size(); ++i) line.tail += (i > first ? " " : "") + words[i];
    return line;
}
