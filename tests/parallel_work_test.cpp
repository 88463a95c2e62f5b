// Work on every core, handed over in order: on threads and in worker
// processes, the results come in the order of their numbers whatever order
// they are done in, no more are in flight than allowed, a stop is a stop,
// and a worker that dies is reported.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <new>
#include <sys/resource.h>
#include <csignal>
#include <fstream>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "host/parallel_work.h"
#include "support/test_support.h"

namespace {

// Piece n takes a while that has nothing to do with its place, so that the
// pieces are done out of their order; its result is long enough to fill a
// socket's buffer many times.
std::string slowPiece(int n) {
    std::this_thread::sleep_for(std::chrono::milliseconds((n * 7919) % 13));
    return std::string(static_cast<size_t>(100000 + n), static_cast<char>('a' + n % 26));
}

// No worker process of this test is left behind.
bool noChildLeft() {
    int status;
    return waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

int counter = 0;  // changed by the pieces

ParallelWork pieces(int count, int workers, WorkersKind kind, int ahead) {
    ParallelWork w;
    w.count = count;
    w.workers = workers;
    w.kind = kind;
    w.ahead = ahead;
    return w;
}

}  // namespace

TEST(ParallelWork, ResultsComeInTheirOrder) {
    for (WorkersKind kind : {WorkersKind::threads, WorkersKind::processes}) {
        for (int workers : {1, 2, 8}) {
            SCOPED_TRACE(std::to_string(workers) + (kind == WorkersKind::threads ? " threads" : " processes"));
            std::vector<int> order;
            std::string error;
            ParallelWork w = pieces(40, workers, kind, 2 * workers);
            w.work = slowPiece;
            w.deliver = [&](int n, std::string& result) {
                EXPECT_EQ(result, slowPiece(n));
                order.push_back(n);
                return true;
            };
            ASSERT_TRUE(doInOrder(w, &error)) << error;
            std::vector<int> expected(40);
            for (int n = 0; n < 40; ++n) expected[static_cast<size_t>(n)] = n;
            EXPECT_EQ(order, expected);
            EXPECT_TRUE(noChildLeft());
        }
    }
}

// A worker process works on a copy of this process: what a piece changes
// stays there. On threads it is this process's own state.
TEST(ParallelWork, AWorkerProcessChangesOnlyItsOwnCopy) {
    for (WorkersKind kind : {WorkersKind::threads, WorkersKind::processes}) {
        counter = 0;
        std::atomic<int> seen{0};
        std::string error;
        ParallelWork w = pieces(10, 4, kind, 8);
        std::mutex lock;
        w.work = [&](int) {
            std::lock_guard<std::mutex> hold(lock);
            return std::to_string(++counter);
        };
        w.deliver = [&](int, std::string&) {
            ++seen;
            return true;
        };
        ASSERT_TRUE(doInOrder(w, &error)) << error;
        EXPECT_EQ(seen, 10);
        EXPECT_EQ(counter, kind == WorkersKind::threads ? 10 : 0);
    }
}

// Never more pieces in flight (being done, or done and not handed over)
// than `ahead`, however slow the hand-over.
TEST(ParallelWork, NoMoreInFlightThanAllowed) {
    std::atomic<int> started{0}, delivered{0}, most{0};
    std::string error;
    ParallelWork w = pieces(30, 8, WorkersKind::threads, 3);
    w.work = [&](int n) {
        const int inFlight = ++started - delivered;
        for (int m = most; inFlight > m && !most.compare_exchange_weak(m, inFlight);) {}
        return std::to_string(n);
    };
    w.deliver = [&](int, std::string&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ++delivered;
        return true;
    };
    ASSERT_TRUE(doInOrder(w, &error));
    EXPECT_EQ(delivered, 30);
    EXPECT_LE(most, 3);
}

// deliver saying no: nothing more is handed over, and the workers are gone.
TEST(ParallelWork, AStopIsAStop) {
    for (WorkersKind kind : {WorkersKind::threads, WorkersKind::processes}) {
        std::vector<int> order;
        std::string error;
        ParallelWork w = pieces(40, 6, kind, 12);
        w.work = slowPiece;
        w.deliver = [&](int n, std::string&) {
            order.push_back(n);
            return n < 5;
        };
        EXPECT_TRUE(doInOrder(w, &error)) << error;
        EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
        EXPECT_TRUE(noChildLeft());
    }
}

// A worker process that dies (here on piece 7) is reported; the pieces
// before it were handed over, none after.
TEST(ParallelWork, AWorkerThatDiesIsReported) {
    std::vector<int> order;
    std::string error;
    ParallelWork w = pieces(20, 4, WorkersKind::processes, 8);
    w.work = [](int n) {
        if (n == 7) _exit(3);
        return slowPiece(n);
    };
    w.deliver = [&](int n, std::string&) {
        order.push_back(n);
        return true;
    };
    EXPECT_FALSE(doInOrder(w, &error));
    EXPECT_EQ(error, "a worker process ended before its work was done");
    EXPECT_TRUE(order.empty() || order.back() <= 6);
    for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], static_cast<int>(i));
    EXPECT_TRUE(noChildLeft());
}

TEST(ParallelWork, AvailableCoresAreThoseThisProcessMayRunOn) {
    EXPECT_GE(availableCores(), 1);
    EXPECT_LE(availableCores(), static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
}

// A worker process that dies while the results before it are being handed
// over ends the work with the error, whatever the other workers are doing
// at that moment: never a hang. (A hand-over that ended just after the
// death used to clear the stop the dying worker's thread had set, and the
// other threads then waited for a hand-over that never came.) Each round
// runs in a child, which a hang would keep past its limit.
TEST(ParallelWork, AWorkerThatDiesWhileResultsAreHandedOverEndsTheWork) {
    ChildOutcome outcome = inChild(
        [] {
            for (int round = 0; round < 30; ++round) {
                const int dies = 5 + round % 7;
                std::vector<int> order;
                std::string error;
                ParallelWork w = pieces(60, 8, WorkersKind::processes, 16);
                w.work = [dies](int n) {
                    if (n == dies) _exit(3);
                    return slowPiece(n);
                };
                w.deliver = [&](int n, std::string&) {
                    order.push_back(n);
                    std::this_thread::sleep_for(std::chrono::milliseconds(n % 3));
                    return true;
                };
                if (doInOrder(w, &error)) return "round " + std::to_string(round) + ": no error";
                if (error != "a worker process ended before its work was done") return "error: " + error;
                if (order.size() != static_cast<size_t>(dies))
                    return "round " + std::to_string(round) + ": " + std::to_string(order.size()) +
                           " handed over, not the " + std::to_string(dies) + " before the death";
            }
            return std::string("ok");
        },
        ChildAs::root, false, 60);
    EXPECT_FALSE(outcome.timedOut) << "the work hung";
    EXPECT_EQ(outcome.text, "ok");
}

// A worker ends at once with its parent, whatever it is doing: a parent
// killed with SIGKILL while its worker is at work (here, work that never
// ends) leaves no worker behind. (Before, a worker ran on to the end of its
// piece, up to a second with MAME and Woody, and this one for ever.)
TEST(ParallelWork, AWorkerEndsWithItsParent) {
    int busy[2];
    ASSERT_EQ(pipe(busy), 0);
    const pid_t parent = fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) {
        close(busy[0]);
        WorkerProcess worker;
        std::string error, result;
        if (!worker.start(
                [&](const std::string&) {
                    if (write(busy[1], "!", 1) != 1) _exit(2);
                    for (;;) pause();
                    return std::string();
                },
                &error))
            _exit(1);
        worker.call("work", &result);
        _exit(0);
    }
    close(busy[1]);
    char at;
    ASSERT_EQ(read(busy[0], &at, 1), 1) << "the worker never began";
    close(busy[0]);
    std::vector<pid_t> workers = childProcessesOf(parent);
    ASSERT_EQ(workers.size(), 1u);
    const pid_t worker = workers[0];
    kill(parent, SIGKILL);
    waitpid(parent, nullptr, 0);
    // Gone, or a zombie that its new parent has yet to reap.
    auto ended = [&] {
        std::ifstream stat("/proc/" + std::to_string(worker) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) return true;
        const size_t close = line.rfind(')');
        return close != std::string::npos && line.compare(close + 1, 3, " Z ") == 0;
    };
    EXPECT_TRUE(waitUntil(ended, 30)) << "the worker runs on after its parent";
    kill(worker, SIGKILL);
}

// Memory that runs out for a piece (here: when more than two are worked on
// at once, on threads or in worker processes) makes the work go on with
// fewer at once from the first piece not handed over: every piece is
// handed over once and in its order, and the note says so.
TEST(ParallelWork, NoMemoryForManyAtOnceGoesOnWithFewer) {
    for (WorkersKind kind : {WorkersKind::threads, WorkersKind::processes}) {
        SCOPED_TRACE(kind == WorkersKind::threads ? "threads" : "processes");
        std::atomic<int> atOnce{0};
        std::vector<int> order;
        std::vector<std::string> notes;
        std::string error;
        ParallelWork w = pieces(30, 8, kind, 16);
        // A worker process is a copy of this one and counts only its own
        // pieces: there piece 5 finds no memory the first time it is
        // worked on (a file marks that it was), and not when it is done
        // again with fewer at once.
        ScratchDir marks;
        w.work = [&](int n) {
            const int now = ++atOnce;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            --atOnce;
            if (kind == WorkersKind::threads && now > 2) throw std::bad_alloc();
            if (kind == WorkersKind::processes && n == 5 && !marks.exists("tried")) {
                marks.write("tried", "");
                throw std::bad_alloc();
            }
            return std::to_string(n);
        };
        w.deliver = [&](int n, std::string& result) {
            EXPECT_EQ(result, std::to_string(n));
            order.push_back(n);
            return true;
        };
        w.note = [&](const std::string& text) { notes.push_back(text); };
        ASSERT_TRUE(doInOrder(w, &error)) << error;
        std::vector<int> expected(30);
        for (int n = 0; n < 30; ++n) expected[static_cast<size_t>(n)] = n;
        EXPECT_EQ(order, expected);
        ASSERT_FALSE(notes.empty());
        EXPECT_EQ(notes.front(), "not enough memory for 8 jobs at once; going on with 4");
        EXPECT_TRUE(noChildLeft());
    }
}

// Where the system gives no more threads than some, those do the work.
TEST(ParallelWork, WhatTheSystemCannotStartIsDoneByFewer) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer takes more address space for a thread than the limit leaves";
#endif
    ChildOutcome outcome = inChild([] {
        std::string error;
        std::vector<int> order;
        std::vector<std::string> notes;
        ParallelWork w = pieces(20, 64, WorkersKind::threads, 64);
        w.work = [](int n) { return std::to_string(n); };
        w.deliver = [&](int n, std::string&) {
            order.push_back(n);
            return true;
        };
        w.note = [&](const std::string& text) { notes.push_back(text); };
        // 64 threads of 8 MB of stack each cannot all be had in 40 MB more
        // than this process holds now.
        std::ifstream status("/proc/self/status");
        unsigned long long kib = 0;
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmSize:", 0) == 0) kib = std::stoull(line.substr(7));
        if (kib == 0) return std::string("skip: no VmSize");
        rlimit space{kib * 1024 + 40000000ull, kib * 1024 + 40000000ull};
        if (setrlimit(RLIMIT_AS, &space) != 0) return std::string("skip: no limit of address space");
        if (!doInOrder(w, &error)) return "error: " + error;
        if (order.size() != 20) return "handed over: " + std::to_string(order.size());
        for (int n = 0; n < 20; ++n)
            if (order[static_cast<size_t>(n)] != n) return std::string("out of order");
        if (notes.empty() || notes.front().rfind("cannot start threads for 20 jobs at once; going on with ", 0) != 0 ||
            notes.front() == "cannot start threads for 20 jobs at once; going on with 20")
            return "notes: " + (notes.empty() ? std::string("none") : notes.front());
        return std::string("ok");
    });
    SKIP_IF_CHILD_COULD_NOT(outcome);
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.text, "ok");
}
