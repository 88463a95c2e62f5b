// sfxed: the sound effect editor on the desktop.
#include <string>

#include "app/run_editor.h"
#include "hosts/sdl/sdl_backend.h"
#include "hosts/sdl/sdl_main.h"

int main(int argc, char** argv) {
    // The command tail: the arguments joined by single blanks.
    std::string tail;
    for (int i = 1; i < argc; ++i) tail += (i > 1 ? " " : "") + std::string(argv[i]);
    return runOnDesktop({}, [&](SdlBackend& machine) { return runEditorOn(machine, ".", tail); });
}
