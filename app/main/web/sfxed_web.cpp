// sfxed on a web page: the program's main, which the page starts once the
// drive is read from the browser's storage and the user has clicked. The
// page also asks it for the bank in the editor (Download, Share).
#include <cstdlib>
#include <string>

#include "app/run_editor.h"
#include "hosts/web/web_backend.h"
#include "sound/effect_table.h"
#include "sound/register_string.h"

namespace {
// The drive: the page mounts the browser's storage here.
constexpr const char* kDriveDirectory = "/drive";
WebBackend* running = nullptr;
std::string bankText;
}  // namespace

// The bank in the editor as its file would hold it; the page takes it while
// the program waits for input.
extern "C" const char* sfxBankText() {
    bankText.clear();
    for (int n = 0; n < kEffectCount; ++n) bankText += encodeEffect(static_cast<int16_t>(n)) + "\r\n";
    return bankText.c_str();
}

// The bank in the editor as its records: 26 of 23 int16_t fields each, in
// their order (the page's undo keeps copies of them).
extern "C" const int16_t* sfxEffectTable() { return reinterpret_cast<const int16_t*>(EffectTable); }

// The number of the effect being edited.
extern "C" int sfxCurrentEffect() { return currentEffect; }

// The loaded bank's name ("" for none).
extern "C" const char* sfxBankName() { return running != nullptr ? running->bankName().c_str() : ""; }

// The arguments: the command tail's words, then the pointer's start
// position on the screen.
int main(int argc, char** argv) {
    WebBackend machine;
    std::string tail;
    for (int i = 1; i + 2 < argc; ++i) tail += (i > 1 ? " " : "") + std::string(argv[i]);
    if (argc >= 3) machine.placePointer(std::atoi(argv[argc - 2]), std::atoi(argv[argc - 1]));
    running = &machine;
    int status = runOnWeb(machine, [&] { return runEditorOn(machine, kDriveDirectory, tail); });
    running = nullptr;
    return status;
}
