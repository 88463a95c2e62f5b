#include "opl/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace {

// What went wrong with a port, in the words of the program's other
// messages.
std::string portErrorText(int err) {
    switch (err) {
    case ENOENT: return "no such file";
    case EACCES:
    case EPERM: return "permission denied";
    case EISDIR: return "is a directory";
    case ENOTDIR: return "not a directory";
    case ENOTTY:
    case EINVAL: return "not a terminal";
    case EBUSY:
    case EWOULDBLOCK: return "in use by another program";
    case ENXIO:
    case ENODEV: return "no such device";
    case EIO: return "input/output error";
    default: return std::strerror(err);
    }
}

speed_t speedOf(int baudRate) {
    switch (baudRate) {
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 921600: return B921600;
    case 2000000: return B2000000;
    default: return B115200;
    }
}

bool hangUpIn(short revents, std::string* reason) {
    if (revents & POLLNVAL) {
        *reason = "the port was closed";
        return true;
    }
    if (revents & (POLLHUP | POLLERR)) {
        *reason = "it hung up";
        return true;
    }
    return false;
}

}  // namespace

bool SerialPort::open(const std::string& path, int baudRate, std::string* error) {
    close();
    // Without waiting for a carrier, and never as the controlling terminal.
    int f = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (f < 0) {
        *error = portErrorText(errno);
        return false;
    }
    auto fail = [&](int err) {
        *error = portErrorText(err);
        ::close(f);
        return false;
    };
    termios tio{};
    if (tcgetattr(f, &tio) != 0) return fail(errno == EINVAL ? ENOTTY : errno);
    // One program at a time: the RetroWave library takes the same lock
    // around its writes, and the exclusive mode keeps other opens out.
    if (flock(f, LOCK_EX | LOCK_NB) != 0) return fail(errno);
    ioctl(f, TIOCEXCL);
    cfmakeraw(&tio);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS | CSIZE);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, speedOf(baudRate));
    cfsetospeed(&tio, speedOf(baudRate));
    if (tcsetattr(f, TCSANOW, &tio) != 0) return fail(errno);
    // Nothing is read from the board: what it sent before is of no use.
    tcflush(f, TCIFLUSH);
    fd = f;
    return true;
}

SerialPort::Sent SerialPort::writeAll(const uint8_t* bytes, size_t count, const std::function<bool()>& stop,
                                      std::string* reason, std::chrono::milliseconds stallLimit,
                                      const std::function<void()>& stalled) {
    size_t done = 0;
    auto lastTaken = std::chrono::steady_clock::now();
    bool toldStalled = false;
    while (done < count) {
        ssize_t n = ::write(fd, bytes + done, count - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            lastTaken = std::chrono::steady_clock::now();
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            *reason = portErrorText(errno);
            return Sent::lost;
        }
        // The port's buffer is full: the board reads more slowly than this
        // side writes.
        if (stop && stop()) return Sent::stopped;
        if (stalled && !toldStalled && std::chrono::steady_clock::now() - lastTaken > stallLimit) {
            toldStalled = true;
            stalled();
        }
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, kWaitSliceMs) < 0 && errno != EINTR) {
            *reason = portErrorText(errno);
            return Sent::lost;
        }
        if (!(p.revents & POLLOUT) && hangUpIn(p.revents, reason)) return Sent::lost;
    }
    return Sent::all;
}

bool SerialPort::hungUp(std::string* reason) {
    pollfd p{fd, 0, 0};
    if (poll(&p, 1, 0) <= 0) return false;
    return hangUpIn(p.revents, reason);
}

bool SerialPort::drain(std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        int pending = 0;
        if (ioctl(fd, TIOCOUTQ, &pending) != 0 || pending <= 0) return true;
        std::string reason;
        if (hungUp(&reason)) return false;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void SerialPort::discardOutput() {
    if (fd >= 0) tcflush(fd, TCOFLUSH);
}

void SerialPort::close() {
    if (fd < 0) return;
    ::close(fd);
    fd = -1;
}
