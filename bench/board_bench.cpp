// The board sinks' times on the program's thread and on the line, against
// the simulated boards on pseudo-terminals, beside a recording sink (a
// write that only keeps the write) as the reference:
// - a write on the program's thread, median and longest, with the board
//   reading and with the board taking nothing (its queue filling);
// - a write's way to the board: from write() until the board has decoded
//   it, median and longest;
// - writes a second through the sink to the board, beside what the real
//   board's line carries (115200 baud for the 3-byte protocol).
// Usage: board_bench [WRITES]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "opl/board_sink.h"
#include "opl/recording_sink.h"
#include "opl/retrowave_sink.h"
#include "opl/serial_board_sink.h"
#include "support/simulated_board.h"

namespace {

using Clock = std::chrono::steady_clock;

double microseconds(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

struct Spread {
    double median, rare, longest;  // rare: 999 in 1000 take no longer
};
Spread spreadOf(std::vector<double> us) {
    std::sort(us.begin(), us.end());
    return {us[us.size() / 2], us[us.size() * 999 / 1000], us.back()};
}
void printSpread(const char* what, const Spread& s) {
    std::printf("  %-50s median %7.2f us, 99.9%% %8.2f us, longest %8.1f us\n", what, s.median, s.rare, s.longest);
}

// The time of each of count writes on the caller's thread; every 1024
// writes, pace() may wait (untimed) for the board to catch up.
std::vector<double> writeTimes(OplSink& sink, size_t count, const std::function<void(size_t)>& pace = {}) {
    std::vector<double> us;
    us.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const OplWrite w{0xA8, static_cast<uint8_t>(i)};
        const auto t0 = Clock::now();
        sink.write(w);
        us.push_back(microseconds(Clock::now() - t0));
        if (pace && i % 1024 == 1023) pace(i + 1);
    }
    return us;
}

// Keeps the writes made so far under the queue's bound, as the editor's
// always are: waits until the board has all but 2048 of them.
std::function<void(size_t)> keepUp(SimulatedBoard& board, size_t before) {
    return [&board, before](size_t made) {
        if (made > 2048) board.waitForWrites(before + made - 2048);
    };
}

struct Protocol {
    const char* name;
    SimulatedBoard::Firmware firmware;
    const BoardProtocol& protocol;
    size_t startWrites;  // that reach the chip
};

// A board just opened, once its start has reached the chip.
std::unique_ptr<BoardSink> openStarted(const Protocol& p, SimulatedBoard& board, std::chrono::milliseconds stall) {
    std::string error;
    auto sink = BoardSink::open(board.path(), p.protocol, &error, stall);
    if (!sink) {
        std::printf("  cannot open: %s\n", error.c_str());
        std::exit(1);
    }
    board.waitForWrites(p.startWrites);
    return sink;
}

void measure(const Protocol& p, size_t writes) {
    std::printf("%s (%s, %d baud on a real board)\n", p.name, p.protocol.protocol, p.protocol.baudRate);
    RecordingSink recording;
    const Spread reference = spreadOf(writeTimes(recording, writes));
    printSpread("write(), a recording (the reference)", reference);
    {
        SimulatedBoard board(p.firmware);
        auto sink = openStarted(p, board, std::chrono::hours(1));
        const Spread reading = spreadOf(writeTimes(*sink, writes, keepUp(board, board.writeCount())));
        printSpread("write(), the board reading", reading);
        board.stopReading();
        const Spread stopped = spreadOf(writeTimes(*sink, BoardSink::kQueueBound - p.protocol.batchLimit - 1));
        printSpread("write(), the board taking nothing (queue filling)", stopped);
        board.startReading();
        sink->finish();
    }
    {
        // One write at a time, each until the board has it.
        SimulatedBoard board(p.firmware);
        auto sink = openStarted(p, board, BoardSink::kStallLimit);
        std::vector<double> us;
        size_t seen = 0;
        for (int i = 0; i < 200; ++i) {
            if (i == 0) {
                sink->write({0xA8, 0});
                board.waitForWrites(board.writeCount() + 1);
                seen = board.writeCount();
                continue;
            }
            const auto t0 = Clock::now();
            sink->write({0xA8, static_cast<uint8_t>(i)});
            board.waitForWrites(seen + 1);
            us.push_back(microseconds(Clock::now() - t0));
            ++seen;
        }
        const Spread way = spreadOf(us);
        printSpread("write() to decoded on the board", way);
        sink->finish();
    }
    {
        SimulatedBoard board(p.firmware);
        auto sink = openStarted(p, board, BoardSink::kStallLimit);
        const size_t before = board.writeCount();
        const auto t0 = Clock::now();
        writeTimes(*sink, writes, keepUp(board, before));
        board.waitForWrites(before + writes);
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        const double line = p.protocol.baudRate / 10.0 / p.protocol.bytesPerWrite;
        std::printf("  %-50s %9.0f writes/s (a real board's line: %.0f writes/s)\n", "through the sink to the board",
                    static_cast<double>(writes) / seconds, line);
        sink->finish();
    }
}

}  // namespace

int main(int argc, char** argv) {
    const size_t writes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
    const Protocol protocols[] = {
        {"serial", SimulatedBoard::Firmware::serialPassthrough, kSerialBoardProtocol, serialBoardStartWrites().size()},
        {"retrowave", SimulatedBoard::Firmware::retroWave, kRetroWaveProtocol, 1},
    };
    for (const Protocol& p : protocols) measure(p, writes);
    return 0;
}
