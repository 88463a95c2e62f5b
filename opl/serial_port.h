// A serial port of the host, as the OPL boards on USB show up
// (/dev/ttyUSB0, /dev/ttyACM0): opened for this program alone, raw 8N1 at
// the board's rate, no flow control, the modem lines ignored. The port is
// never waited on without a limit: the writer is told to stop, or gives up
// at a deadline, so a board that stops reading cannot hold the program.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class SerialPort {
public:
    SerialPort() = default;
    ~SerialPort() { close(); }
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens the port; false and *error, a reason in a few words ("no such
    // file", "not a terminal", "in use by another program", "permission
    // denied"), when it cannot be had.
    bool open(const std::string& path, int baudRate, std::string* error);
    bool isOpen() const { return fd >= 0; }

    enum class Sent { all, lost, stopped };
    // Writes the bytes in order, waiting while the port's buffer is full:
    // until they are all out, the port is lost (the board unplugged, the
    // other end closed: *reason), or stop() says so, which is asked at least
    // every kWaitSliceMs. When the port has taken nothing for stallLimit,
    // stalled() is called, once, and the writing goes on.
    Sent writeAll(const uint8_t* bytes, size_t count, const std::function<bool()>& stop, std::string* reason,
                  std::chrono::milliseconds stallLimit = std::chrono::milliseconds::max(),
                  const std::function<void()>& stalled = {});
    // Whether the other end has gone, without writing (a writer with nothing
    // to write looks now and then).
    bool hungUp(std::string* reason);
    // Waits until what was written has left the port, at most until the
    // deadline; false when it had not.
    bool drain(std::chrono::steady_clock::time_point deadline);
    // Throws away what the port still holds (before closing a port that
    // takes nothing more, which would otherwise hold the close).
    void discardOutput();
    void close();

    static constexpr int kWaitSliceMs = 20;

private:
    int fd = -1;
};
