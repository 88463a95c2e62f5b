// Forwards the platform calls to the backend in use.
#include "machine/backend.h"

#include <cstdio>

#include "dos/dos_drive.h"
#include "machine/module_reset.h"

namespace {
PlatformBackend* backend = nullptr;
std::string commandTail;

const ModuleReset reset("platform", [] {
    backend = nullptr;
    commandTail.clear();
});

PlatformBackend& be() {
    if (backend == nullptr) {
        std::fprintf(stderr, "sfxed: no platform backend selected\n");
        std::abort();
    }
    return *backend;
}
}  // namespace

const uint8_t kVgaPalette[16][3] = {
    {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},   {170, 0, 0},   {170, 0, 170},
    {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},   {85, 255, 85}, {85, 255, 255},
    {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
};

void useBackend(PlatformBackend* b) { backend = b; }
PlatformBackend* currentBackend() { return backend; }
void useCommandTail(const std::string& tail) { commandTail = tail; }

void portWrite(uint16_t port, uint8_t value) { be().portWrite(port, value); }
uint8_t portRead(uint16_t port) { return be().portRead(port); }

std::string dosCommandTail() { return commandTail; }

int16_t dosOpenForReading(const std::string& name) { return be().drive().openForReading(name); }
int16_t dosCreate(const std::string& name) { return be().drive().create(name); }
int16_t dosCreateSame(const DosFileIdentity& file) { return be().drive().createSame(file); }
std::string dosNameFor(const DosFileIdentity& file, const std::string& shown) {
    return be().drive().nameFor(file, shown);
}
DosLineResult dosReadLine(int16_t handle, char* buffer, size_t capacity, size_t* length) {
    return be().drive().readLine(handle, buffer, capacity, length);
}
bool dosWriteLine(int16_t handle, const std::string& text) { return be().drive().writeLine(handle, text); }
bool dosClose(int16_t handle, DosFileIdentity* file) { return be().drive().close(handle, file); }
std::string dosLastError() { return be().drive().lastError(); }
void dosSetDiskTransferArea(uint8_t* area) { be().drive().setDiskTransferArea(area); }
bool dosFindFirst(const std::string& pattern, uint16_t attributes) {
    return be().drive().findFirst(pattern, attributes);
}
bool dosFindNext() { return be().drive().findNext(); }
int32_t dosTimeOfDay() { return be().timeOfDay(); }
void dosWriteLineToConsole(const std::string& text) { be().writeLineToConsole(text); }
void dosExit(int status) { throw ProgramExit{status}; }

void displaySetMode(DisplayMode mode) { be().setDisplayMode(mode); }
DisplayMode displayMode() { return be().displayMode(); }
uint8_t* displayPixels() { return be().pixels(); }

bool mouseReset() { return be().mouseReset(); }
void mouseShowPointer() { be().mouseShow(); }
void mouseHidePointer() { be().mouseHide(); }
void mouseRead(int16_t* buttons, int16_t* x, int16_t* y) { be().mouseRead(buttons, x, y); }

bool keyboardTake(uint8_t* character, uint8_t* scanCode) { return be().keyboardTake(character, scanCode); }
void keyboardFlush() { be().keyboardFlush(); }

void hostShowFileName(const std::string& name) { be().showFileName(name); }
bool hostOfferedBank(EffectRecord* table) { return be().offeredBank(table); }
