// sfxed: the sound effect editor on the desktop.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/main/sfxed_options.h"
#include "app/run_editor.h"
#include "hosts/version/program_version.h"
#include "hosts/sdl/sdl_backend.h"
#include "hosts/sdl/sdl_main.h"

namespace {

// Prints the text of --help or --version; a text that did not reach its
// file (a full disk) is a failure.
int printed(const std::string& text) {
    errno = 0;
    if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    std::fprintf(stderr, "sfxed: cannot write the output: %s\n", errno ? std::strerror(errno) : "a write failed");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    SfxedCommandLine line = readSfxedCommandLine({argv + 1, argv + argc});
    switch (line.action) {
    case SfxedCommandLine::Action::kHelp: return printed(kSfxedHelp);
    case SfxedCommandLine::Action::kVersion: return printed(versionText("sfxed"));
    case SfxedCommandLine::Action::kWrongUsage: std::fputs(line.error.c_str(), stderr); return 2;
    case SfxedCommandLine::Action::kRun: break;
    }
    return runOnDesktop({}, [&](SdlBackend& machine) { return runEditorOn(machine, ".", line.tail); });
}
