// An OPL board without hardware, for the tests of the board sinks: a
// pseudo-terminal whose one end (path()) the program opens as it would a
// board's serial port, and whose other end a thread reads and decodes as
// the board's firmware does, handing each write to the board's chip.
//
// - The 3-byte firmware is the serial pass-through of DhrBaksteen's
//   ArduinoOPL2 library (examples/OPL3Duo/SerialPassthrough, with Nuke.YKT's
//   encoding): it waits for a byte with the top bit set, takes the two
//   after it, and reads bank = x1 >> 2, reg = (x1 << 6 & 0xC0) | (x2 >> 1 &
//   0x3F), val = (x2 << 7 & 0x80) | (x3 & 0x7F).
// - The RetroWave firmware turns frames (0x00 ... 0x02, seven bits in the
//   top of each byte between) into SPI transfers to an MCP23S17 port
//   expander at hardware address 1, modelled from its data sheet: the write
//   opcode 0100 A2 A1 A0 0, a register address, the bytes; IOCON's HAEN
//   (addresses count) and SEQOP (the pointer toggles between ports A and
//   B, rather than counting up); the pins driven only where IODIR makes
//   them outputs. Port A drives the YMF262's control lines as RetroWaveLib's
//   patterns use them (bit 0 /IC, bit 1 A0, bit 2 A1, bits 3 and 4 the write
//   strobe, active when both are low), port B its data bus: the chip takes
//   the data bus when a strobe ends or A0 changes under it, an address with
//   A0 low (A1 its bank), a value with A0 high; /IC going high again ends a
//   reset.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <termios.h>
#include <string>
#include <thread>
#include <vector>

#include "opl/opl_write.h"

class SimulatedBoard {
public:
    enum class Firmware { serialPassthrough, retroWave };
    explicit SimulatedBoard(Firmware firmware);
    ~SimulatedBoard();
    SimulatedBoard(const SimulatedBoard&) = delete;
    SimulatedBoard& operator=(const SimulatedBoard&) = delete;

    // The port the program opens, and how it has set the port up.
    const std::string& path() const { return portPath; }
    termios portSettings() const;

    // What reached the chip, in order: a reset of the chip, or a write to a
    // register of the first bank (0x000-0x0FF) or the second (0x100-0x1FF);
    // chip 1 for the second chip of an OPL3 Duo.
    struct Event {
        bool reset = false;
        int chip = 0;
        uint16_t reg = 0;
        uint8_t value = 0;
        bool operator==(const Event&) const = default;
    };
    std::vector<Event> events() const;
    // How many writes have reached the chip.
    size_t writeCount() const;
    // Waits until at least count writes have reached the chip (false when
    // that has not happened within a limit only a hang reaches).
    bool waitForWrites(size_t count, std::chrono::seconds limit = std::chrono::seconds(60)) const;
    // The first chip's registers as its writes and resets have left them.
    std::array<uint8_t, 512> registers() const;
    // The channels of the first bank keyed on now.
    std::vector<int> keyedOnChannels() const;

    // A board that reads slowly: stopped, its port takes nothing more (as
    // under flow control) and the program's side must wait or queue;
    // started again, it reads on. An unplugged board: its end is closed, as
    // when the USB cable is pulled.
    void stopReading();
    void startReading();
    bool reading() const { return readingOn.load(); }
    void unplug();
    // Waits until the reader has read and decoded everything sent to the
    // port so far (a limit only a hang reaches): once the program's side has
    // finished, everything it sent has reached the chip.
    bool waitUntilIdle(std::chrono::seconds limit = std::chrono::seconds(60)) const;

private:
    void run();
    void take(uint8_t byte);
    void takeSerial(uint8_t byte);
    void takeRetroWave(uint8_t byte);
    void transfer(const std::vector<uint8_t>& bytes);
    void expanderWrite(uint8_t reg, uint8_t value);
    void pinsChanged();
    void chipWrite(int chip, uint16_t reg, uint8_t value);
    void chipReset();

    const Firmware firmware;
    std::string portPath;
    int master = -1, slave = -1;
    std::thread reader;
    std::atomic<bool> quit{false}, readingOn{true}, unplugged{false};
    size_t markAt = 0;     // the reader's: how much of the idle mark it has just read
    size_t marksSeen = 0;  // guarded by lock

    mutable std::mutex lock;
    mutable std::condition_variable changed;
    std::vector<Event> decoded;  // guarded by lock, as are the registers
    std::array<uint8_t, 512> chipRegisters{};
    size_t writes = 0;

    // The 3-byte firmware's state.
    std::vector<uint8_t> triple;
    // The RetroWave firmware's state: the frame being read, its bits.
    bool inFrame = false;
    uint32_t bits = 0;
    int heldBits = 0;
    std::vector<uint8_t> frame;
    // The expander and the chip's pins.
    std::array<uint8_t, 0x16> expander{};
    uint8_t controlPins = 0xFF, dataPins = 0xFF;
    uint16_t latchedAddress = 0;
};

// How many bytes a pseudo-terminal holds for a reader that reads nothing.
size_t pseudoTerminalCapacity();

// The chip's output of a list of writes, as the tests compare sounds: a
// Nuked OPL3 at the chip's rate, first given the writes before "from"
// (a board's reset and start), then left to run for prerollFrames (a board
// is on before the program plays), then given the rest and rendered for
// frames. Without a start (from 0) it is a freshly reset chip.
std::vector<int16_t> renderBoardChip(const std::vector<SimulatedBoard::Event>& events, size_t from, int prerollFrames,
                                     int frames);
std::vector<int16_t> renderEmulated(const std::vector<OplWrite>& writes, int prerollFrames, int frames);

// The writes of the first chip's first bank in the events from an index on.
std::vector<OplWrite> firstBankWrites(const std::vector<SimulatedBoard::Event>& events, size_t from = 0);
