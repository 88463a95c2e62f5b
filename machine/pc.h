// The PC the program runs on, as one model that every backend shares: the
// mouse driver, the BIOS keyboard buffer, the display memory, the time of
// day service and the I/O ports with their devices (the OPL2 and the Sound
// Blaster mixer). Every rule of the PC lives here once; a backend adds only
// the host side.
//
// What a backend supplies (the protected hooks below):
//   readClockMs()     the clock, read once per read of the time of day:
//                     milliseconds since midnight (a virtual clock may move
//                     on here; the desktop's is the wall clock)
//   clockNowMs()      the same clock without a read (the OPL log's stamps)
//   updateMouse()     called just before each read of the mouse: set
//                     mouseButtons, mouseX, mouseY to what the user does now;
//                     the desktop takes its events and waits here when
//                     nothing happens
//   updateKeyboard()  called just before each take from the keyboard
//                     buffer: put the keys typed meanwhile in with pushKey()
//   showConsoleLine() a line the program writes through DOS
// and, where it has them:
//   beforeKeyboardFlush()  put keys already typed in before the buffer empties
//   showBankName()         the loaded bank's name for a window title
// The sound is the backend's too: it puts its sink (opl/opl_sink.h) on
// opl.sink and reads the mixer's gains (mixer.model()) from mixer.onChange.
//
// The machine is the backend's object (no state of the PC is global);
// useBackend() hands it to the program.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dos/dos_drive.h"
#include "machine/backend.h"
#include "machine/keyboard_buffer.h"
#include "machine/opl2_device.h"
#include "machine/port_bus.h"
#include "machine/sb_mixer.h"

// The mouse driver (INT 33h): whether one is installed, the state the next
// read reports, and the hide counter: the pointer shows only when every hide
// has been matched by a show.
struct MouseDriver {
    bool mousePresent = true;
    int16_t mouseButtons = 0;  // 1 left, 2 right, 4 middle, summed
    int16_t mouseX = 0;        // 0..639
    int16_t mouseY = 0;        // 0..479
    int hideLevel = 1;         // a reset leaves the pointer hidden
    bool pointerVisible() const { return hideLevel == 0; }
    uint64_t mouseReads = 0;
};

// The display memory of the 640x480 16-colour mode: a colour index a pixel.
struct DisplayMemory {
    std::vector<uint8_t> screen = std::vector<uint8_t>(kScreenWidth * kScreenHeight, 0);
    DisplayMode mode = DisplayMode::text80;
};

class PcMachine : public PlatformBackend, public MouseDriver, public KeyboardBuffer, public DisplayMemory {
public:
    PcMachine();
    PcMachine(const PcMachine&) = delete;
    PcMachine& operator=(const PcMachine&) = delete;

    // The devices on the ports.
    Opl2Device opl;     // 0x388, 0x389
    MixerDevice mixer;  // 0x224, 0x225
    // Where every port operation is logged, in order; nothing when null.
    PortLog* portLogTo = nullptr;

    // How many times the program has called the machine for anything but a
    // read of the input that brought nothing new: while it stays the same,
    // the program only polls. (The DOS file services are not the machine's.)
    uint64_t activity() const { return activityCount; }

    // The services, as the PC gives them.
    void portWrite(uint16_t port, uint8_t value) override;
    uint8_t portRead(uint16_t port) override;
    int32_t timeOfDay() override;
    void writeLineToConsole(const std::string& text) override;
    void setDisplayMode(DisplayMode m) override;
    DisplayMode displayMode() override { return mode; }
    uint8_t* pixels() override;
    bool mouseReset() override;
    void mouseShow() override;
    void mouseHide() override;
    void mouseRead(int16_t* buttons, int16_t* x, int16_t* y) override;
    bool keyboardTake(uint8_t* character, uint8_t* scanCode) override;
    void keyboardFlush() override;
    void showFileName(const std::string& name) override { showBankName(name); }
    DosDrive& drive() override { return *dosDrive; }
    void useDirectory(const std::string& hostDirectory) override {
        dosDrive = std::make_unique<DosDrive>(hostDirectory);
    }

protected:
    // The host side: see the top of this file.
    virtual int64_t readClockMs() = 0;
    virtual int64_t clockNowMs() const = 0;
    virtual void updateMouse() = 0;
    virtual void updateKeyboard() = 0;
    virtual void showConsoleLine(const std::string& text) = 0;
    virtual void beforeKeyboardFlush() {}
    virtual void showBankName(const std::string&) {}
    // A read that brought something new counts as activity too (the
    // desktop's events that the program may act on).
    void noteActivity() { ++activityCount; }

private:
    PortBus bus;
    std::unique_ptr<DosDrive> dosDrive = std::make_unique<DosDrive>();
    uint64_t activityCount = 0;
};
