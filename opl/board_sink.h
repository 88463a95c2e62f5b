// A real chip on an OPL board at a serial port: the part every board's sink
// shares (serial_board_sink.h, retrowave_sink.h), its protocol aside.
//
// The board gets the writes the program makes, in their order, as it makes
// them: the program's thread only puts them into a queue, and a thread of
// the sink's own hands them to the port, so a board that reads slowly never
// holds the program up. The status reads stay the program's delay; the
// board's firmware keeps the chip's own write timing.
//
// When the port is opened the chip is reset the board's way, and nothing is
// written that the program does not write (not 0x01 either). At the end
// (finish(), or the sink's end) every channel still keyed on is keyed off
// with its release at the fastest, so the board falls silent with the
// program: a real chip goes on sounding after the program has ended.
//
// The board is lost when the port fails (unplugged: an I/O error, a
// hang-up), and when it falls behind: more than kQueueBound writes wait (the
// queue is full), or the port has taken nothing for kStallLimit while
// writes wait (a board that has stopped reading). Then the program is told
// through lost(), and nothing more is written to the board but what it was
// given already and the keying off at the end.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "opl/opl_sink.h"
#include "opl/serial_port.h"

// One protocol of a board: how the chip is reset and how writes are sent.
struct BoardProtocol {
    const char* chip;      // what plays, for describe(): "the OPL board"
    const char* protocol;  // "the 3-byte serial protocol"
    int baudRate;
    // The bytes that reset the chip the board's way, sent before the first
    // write.
    std::vector<uint8_t> (*start)();
    // Appends the bytes of count writes, in their order, to *bytes; at most
    // batchLimit writes are given at once.
    void (*encode)(const OplWrite* writes, size_t count, std::vector<uint8_t>* bytes);
    size_t batchLimit;
    // About how many bytes a write takes on the line, for how long a queue
    // may take to go out.
    int bytesPerWrite;
};

// The writes that key off each channel the registers have keyed on (every
// channel with everyChannel), its release made the fastest first, and stop
// the rhythm section's drums: what a board gets at the end.
std::vector<OplWrite> keyOffWrites(const std::array<uint8_t, 256>& registers, bool everyChannel);

class BoardSink : public OplSink {
public:
    // Opens the board at path and sends its reset; nullptr and *error
    // ("PATH: no such file") when the port cannot be had.
    static std::unique_ptr<BoardSink> open(const std::string& path, const BoardProtocol& protocol, std::string* error,
                                           std::chrono::milliseconds stallLimit = kStallLimit);
    ~BoardSink() override;

    void write(OplWrite w) override;
    // Keys the channels off and waits until the board has it, at most about
    // as long as the queue takes at the board's rate and a second more.
    void finish() override;
    std::string describe() const override;
    bool lost(std::string* reason) override;

    // How many writes the queue may hold: over a second of the 3-byte
    // protocol at 115200 baud, far more than the editor makes in that time.
    static constexpr size_t kQueueBound = 4096;
    // A working board takes bytes all the time, even the slowest; one that
    // has taken none for this long with writes waiting has stopped.
    static constexpr std::chrono::milliseconds kStallLimit{3000};
    // Writes waiting to go to the port (benchmarks, tests).
    size_t waiting() const;

private:
    BoardSink(std::string path, const BoardProtocol& protocol, std::unique_ptr<SerialPort> port,
              std::chrono::milliseconds stallLimit);
    void fallBehind(const std::string& reason);
    void run();
    void loseBoard(const std::string& reason);

    const std::string path;
    const BoardProtocol& protocol;
    std::unique_ptr<SerialPort> port;
    const std::chrono::milliseconds stallLimit;
    std::array<uint8_t, 256> registers{};  // as the program last wrote them

    mutable std::mutex lock;
    std::condition_variable wake, drained;
    std::deque<OplWrite> queue;  // guarded by lock, as is what follows
    size_t inFlight = 0;         // taken by the writer, not yet written
    bool isLost = false;         // the port failed: the writer has ended
    bool behind = false;         // the queue overflowed: nothing more is queued
    bool finishing = false;      // the last writes are queued
    bool abandon = false;        // the writer stops at once
    std::string lostReason;
    std::thread writer;
};
