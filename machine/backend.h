// What a backend provides behind platform.h. Exactly one backend is in use
// at a time; platform.cpp forwards every call to it. The backends are PCs
// (the model in machine/), each with its host side: hosts/headless,
// hosts/sdl, hosts/web.
#pragma once

#include "machine/platform.h"

class DosDrive;

class PlatformBackend {
public:
    virtual ~PlatformBackend() = default;

    virtual void portWrite(uint16_t port, uint8_t value) = 0;
    virtual uint8_t portRead(uint16_t port) = 0;

    virtual int32_t timeOfDay() = 0;
    virtual void writeLineToConsole(const std::string& text) = 0;

    virtual void setDisplayMode(DisplayMode mode) = 0;
    virtual DisplayMode displayMode() = 0;
    virtual uint8_t* pixels() = 0;

    virtual bool mouseReset() = 0;
    virtual void mouseShow() = 0;
    virtual void mouseHide() = 0;
    virtual void mouseRead(int16_t* buttons, int16_t* x, int16_t* y) = 0;

    virtual bool keyboardTake(uint8_t* character, uint8_t* scanCode) = 0;
    virtual void keyboardFlush() = 0;

    virtual void showFileName(const std::string& name) = 0;
    // A bank the host hands in (platform.h); none by default.
    virtual bool offeredBank(EffectRecord* /*table*/) { return false; }

    // The current directory as a DOS drive: the DOS file services of
    // platform.h are its (dos/dos_drive.h). useDirectory() gives the
    // machine a fresh drive on a host directory, the one the program starts
    // in.
    virtual DosDrive& drive() = 0;
    virtual void useDirectory(const std::string& hostDirectory) = 0;
};

// The backend's end of the program: dosExit() throws it, and the runner
// (runEditorOn) catches it once the system's code has unwound. Nothing in
// the system's code catches it.
struct ProgramExit {
    int status;
};

void useBackend(PlatformBackend* backend);
PlatformBackend* currentBackend();
// The command tail the program is started with (what dosCommandTail()
// gives), as DOS puts it into the program's memory at the start.
void useCommandTail(const std::string& tail);
