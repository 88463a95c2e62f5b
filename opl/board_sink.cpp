#include "opl/board_sink.h"

#include <algorithm>
#include <chrono>

#include "opl/chip_facts.h"

namespace {

// How often a writer with nothing to write looks whether the board is still
// there, so that a board unplugged while the editor waits is noticed too.
constexpr auto kIdleLook = std::chrono::milliseconds(100);
// How much longer than the queue takes at the board's rate the end waits
// for the board to have its last writes.
constexpr auto kFinishSlack = std::chrono::seconds(1);
// The release rate bits of 0x80 and the keys of the rhythm section's drums
// in 0xBD.
constexpr uint8_t kFastestRelease = 0x0F;
constexpr uint8_t kDrumKeys = 0x1F;

}  // namespace

std::vector<OplWrite> keyOffWrites(const std::array<uint8_t, 256>& registers, bool everyChannel) {
    std::vector<OplWrite> writes;
    for (int c = 0; c < kOplChannels; ++c) {
        const uint8_t keyBlock = registers[oplChannelRegister(kOplKeyBlock, c)];
        if (!everyChannel && !(keyBlock & kOplKeyOn)) continue;
        // A release rate of 0 would hold the note at its level after the
        // key goes off.
        for (bool carrier : {false, true}) {
            const uint8_t reg = oplOperatorRegister(kOplSustainRelease, c, carrier);
            writes.push_back({reg, static_cast<uint8_t>((registers[reg] & 0xF0) | kFastestRelease)});
        }
        writes.push_back({oplChannelRegister(kOplKeyBlock, c), static_cast<uint8_t>(keyBlock & ~kOplKeyOn)});
    }
    if (registers[kOplRhythm] & kDrumKeys)
        writes.push_back({kOplRhythm, static_cast<uint8_t>(registers[kOplRhythm] & ~kDrumKeys)});
    return writes;
}

std::unique_ptr<BoardSink> BoardSink::open(const std::string& path, const BoardProtocol& protocol, std::string* error,
                                           std::chrono::milliseconds stallLimit) {
    auto port = std::make_unique<SerialPort>();
    std::string why;
    if (!port->open(path, protocol.baudRate, &why)) {
        *error = path + ": " + why;
        return nullptr;
    }
    return std::unique_ptr<BoardSink>(new BoardSink(path, protocol, std::move(port), stallLimit));
}

BoardSink::BoardSink(std::string portPath, const BoardProtocol& boardProtocol, std::unique_ptr<SerialPort> opened,
                     std::chrono::milliseconds stall)
    : path(std::move(portPath)), protocol(boardProtocol), port(std::move(opened)), stallLimit(stall) {
    writer = std::thread([this] { run(); });
}

BoardSink::~BoardSink() { finish(); }

void BoardSink::write(OplWrite w) {
    registers[w.reg] = w.value;
    {
        std::lock_guard<std::mutex> g(lock);
        if (isLost || behind || finishing) return;
        if (queue.size() >= kQueueBound) {
            // The board reads more slowly than the program writes, by a
            // second and more: it no longer plays what the program plays
            // now. Nothing is queued from here on, and the program is told.
            behind = true;
            lostReason = "it takes the writes more slowly than they come";
            queue.clear();
            return;
        }
        queue.push_back(w);
    }
    wake.notify_one();
}

void BoardSink::fallBehind(const std::string& reason) {
    std::lock_guard<std::mutex> g(lock);
    if (isLost || behind || finishing) return;
    behind = true;
    lostReason = reason;
    queue.clear();
}

void BoardSink::run() {
    const auto stop = [this] {
        std::lock_guard<std::mutex> g(lock);
        return abandon;
    };
    // Writes wait while the port takes nothing: the board has stopped.
    const auto stalled = [this] { fallBehind("it has stopped taking the writes"); };
    std::string reason;
    const std::vector<uint8_t> start = protocol.start();
    SerialPort::Sent sent = port->writeAll(start.data(), start.size(), stop, &reason, stallLimit, stalled);
    if (sent == SerialPort::Sent::lost) return loseBoard(reason);
    if (sent == SerialPort::Sent::stopped) return;
    std::vector<OplWrite> batch;
    std::vector<uint8_t> bytes;
    for (;;) {
        {
            std::unique_lock<std::mutex> g(lock);
            if (!wake.wait_for(g, kIdleLook, [this] { return !queue.empty() || abandon || isLost; })) {
                g.unlock();
                if (port->hungUp(&reason)) return loseBoard(reason);
                continue;
            }
            if (abandon || isLost) return;
            const size_t n = std::min(queue.size(), protocol.batchLimit);
            batch.assign(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(n));
            queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(n));
            inFlight = n;
        }
        bytes.clear();
        protocol.encode(batch.data(), batch.size(), &bytes);
        sent = port->writeAll(bytes.data(), bytes.size(), stop, &reason, stallLimit, stalled);
        if (sent == SerialPort::Sent::lost) return loseBoard(reason);
        if (sent == SerialPort::Sent::stopped) return;
        std::lock_guard<std::mutex> g(lock);
        inFlight = 0;
        if (queue.empty()) drained.notify_all();
    }
}

void BoardSink::loseBoard(const std::string& reason) {
    std::lock_guard<std::mutex> g(lock);
    if (isLost) return;  // the first reason stands
    isLost = true;
    lostReason = reason;
    queue.clear();
    inFlight = 0;
    drained.notify_all();
    wake.notify_all();
}

void BoardSink::finish() {
    std::unique_lock<std::mutex> g(lock);
    if (finishing) return;
    finishing = true;
    bool delivered = false;
    if (!isLost) {
        // A board left behind gets every channel keyed off: what it plays
        // is older than the registers say.
        for (const OplWrite& w : keyOffWrites(registers, behind)) queue.push_back(w);
        wake.notify_one();
        const double lineSeconds =
            static_cast<double>((queue.size() + inFlight) * protocol.bytesPerWrite) * 10.0 / protocol.baudRate;
        const auto limit =
            std::chrono::steady_clock::now() + kFinishSlack +
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(lineSeconds));
        delivered =
            drained.wait_until(g, limit, [this] { return isLost || (queue.empty() && inFlight == 0); }) && !isLost;
    }
    abandon = true;
    g.unlock();
    wake.notify_one();
    writer.join();
    // What the port holds is sent before it closes; a board that takes
    // nothing more would hold the close, so then it is thrown away.
    if (!delivered || !port->drain(std::chrono::steady_clock::now() + kFinishSlack)) port->discardOutput();
    port->close();
}

std::string BoardSink::describe() const {
    return std::string(protocol.chip) + " on " + path + " (" + protocol.protocol + ")";
}

bool BoardSink::lost(std::string* reason) {
    {
        std::lock_guard<std::mutex> g(lock);
        if (isLost || behind) {
            if (reason) *reason = lostReason;
            return true;
        }
        if (finishing) return false;
    }
    // The writer finds out at its next write; a look at the port now tells
    // the program at once, at the first write after the board has gone.
    std::string why;
    if (!port->hungUp(&why)) return false;
    loseBoard(why);
    if (reason) *reason = why;
    return true;
}

size_t BoardSink::waiting() const {
    std::lock_guard<std::mutex> g(lock);
    return queue.size() + inFlight;
}
