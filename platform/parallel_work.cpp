#include "platform/parallel_work.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

int availableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    return std::max(1u, std::thread::hardware_concurrency());
}

// ------------------------------------------------------ worker process

namespace {

bool readFully(int fd, void* data, size_t size) {
    auto* p = static_cast<char*>(data);
    while (size > 0) {
        ssize_t got = read(fd, p, size);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        p += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

bool writeFully(int fd, const void* data, size_t size) {
    auto* p = static_cast<const char*>(data);
    while (size > 0) {
        // No SIGPIPE for a peer that has gone: the caller decides.
        ssize_t put = send(fd, p, size, MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        p += put;
        size -= static_cast<size_t>(put);
    }
    return true;
}

// A message: its length, then its bytes.
bool sendMessage(int fd, const std::string& bytes) {
    const uint64_t size = bytes.size();
    return writeFully(fd, &size, sizeof size) && writeFully(fd, bytes.data(), bytes.size());
}

bool receiveMessage(int fd, std::string* bytes) {
    uint64_t size;
    if (!readFully(fd, &size, sizeof size)) return false;
    bytes->resize(size);
    return readFully(fd, bytes->data(), bytes->size());
}

// The worker: each request that comes in gets its result back; the end of
// the socket is the end of the work.
[[noreturn]] void serve(int fd, const WorkerProcess::Work& work) {
    try {
        std::string request;
        while (receiveMessage(fd, &request))
            if (!sendMessage(fd, work(request))) _exit(1);
        _exit(0);
    } catch (...) {
        _exit(1);
    }
}

}  // namespace

bool WorkerProcess::start(Work work, std::string* error) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        *error = std::string("cannot start a worker: ") + std::strerror(errno);
        return false;
    }
    const pid_t parent = getpid();
    pid = fork();
    if (pid < 0) {
        *error = std::string("cannot start a worker: ") + std::strerror(errno);
        close(ends[0]);
        close(ends[1]);
        return false;
    }
    if (pid == 0) {
        // The worker ends with this process, at once, whatever it is doing:
        // a parent killed (kill -9, the out-of-memory killer) leaves no
        // worker rendering on for nobody. The parent may have ended before
        // the call took effect.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(1);
        close(ends[0]);
        serve(ends[1], work);
    }
    close(ends[1]);
    fd = ends[0];
    return true;
}

bool WorkerProcess::call(const std::string& request, std::string* result) {
    return fd >= 0 && sendMessage(fd, request) && receiveMessage(fd, result);
}

void WorkerProcess::kill() {
    if (pid > 0) ::kill(pid, SIGKILL);
}

// A worker may hold a copy of another worker's socket (it was forked after
// that one), so the end of the socket may not reach it: it is ended.
WorkerProcess::~WorkerProcess() {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    close(fd);
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
}

// ------------------------------------------------------- work in order

namespace {

// Does each piece on one of `workers` threads, doPiece(thread, n) giving
// its result (false: it could not be done), and hands the results over in
// order on this thread. The pieces before the first that could not be done
// are all handed over, none after it. stopWorkers is called when no more
// results are wanted, for workers that may be slow to notice.
//
// Only this thread ends the work: a piece that fails is noted in its place,
// and the hand-over stops when it comes to it. (A thread that stopped the
// work itself could see the stop cleared by a hand-over that ended just
// after, and the other threads then waited for good.)
bool onThreads(const ParallelWork& w, int workers, int ahead,
               const std::function<bool(int thread, int n, std::string* result)>& doPiece,
               const std::function<void()>& stopWorkers) {
    enum class Piece : char { waiting, done, failed };
    std::mutex lock;
    std::condition_variable changed;
    int next = 0, delivered = 0;
    int firstFailed = w.count;  // no piece after it is started
    bool stop = false;
    std::vector<std::string> results(static_cast<size_t>(w.count));
    std::vector<Piece> state(static_cast<size_t>(w.count), Piece::waiting);
    auto work = [&](int thread) {
        for (;;) {
            int n;
            {
                std::unique_lock<std::mutex> hold(lock);
                changed.wait(hold, [&] { return stop || next >= firstFailed || next < delivered + ahead; });
                if (stop || next >= firstFailed) return;
                n = next++;
            }
            std::string result;
            const bool done = doPiece(thread, n, &result);
            {
                std::lock_guard<std::mutex> hold(lock);
                if (done) {
                    results[static_cast<size_t>(n)] = std::move(result);
                } else {
                    firstFailed = std::min(firstFailed, n);
                }
                state[static_cast<size_t>(n)] = done ? Piece::done : Piece::failed;
            }
            changed.notify_all();
            if (!done) return;
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < workers; ++i) threads.emplace_back(work, i);
    bool failed = false, more = true;
    for (int n = 0; n < w.count && more; ++n) {
        std::string result;
        {
            std::unique_lock<std::mutex> hold(lock);
            changed.wait(hold, [&] { return state[static_cast<size_t>(n)] != Piece::waiting; });
            failed = state[static_cast<size_t>(n)] == Piece::failed;
            if (failed) break;
            result = std::move(results[static_cast<size_t>(n)]);
        }
        more = w.deliver(n, result);
        {
            std::lock_guard<std::mutex> hold(lock);
            delivered = n + 1;
        }
        changed.notify_all();
    }
    {
        std::lock_guard<std::mutex> hold(lock);
        stop = true;
    }
    changed.notify_all();
    if (failed || !more) stopWorkers();
    for (std::thread& t : threads) t.join();
    return !failed;
}

}  // namespace

bool doInOrder(const ParallelWork& w, std::string* error) {
    if (w.count <= 0) return true;
    const int ahead = std::max(1, w.ahead);
    const int workers = std::min({w.workers, w.count, ahead});
    if (workers <= 1) {
        for (int n = 0; n < w.count; ++n) {
            std::string result = w.work(n);
            if (!w.deliver(n, result)) break;
        }
        return true;
    }
    if (w.kind == WorkersKind::threads) {
        return onThreads(
            w, workers, ahead,
            [&](int, int n, std::string* result) {
                *result = w.work(n);
                return true;
            },
            [] {});
    }
    // One worker process for each thread, all forked before the threads
    // start; a thread hands its piece's number to its worker.
    std::vector<std::unique_ptr<WorkerProcess>> processes;
    for (int i = 0; i < workers; ++i) {
        processes.push_back(std::make_unique<WorkerProcess>());
        auto byNumber = [&w](const std::string& request) { return w.work(std::stoi(request)); };
        if (!processes.back()->start(byNumber, error)) return false;
    }
    const bool done = onThreads(
        w, workers, ahead,
        [&](int thread, int n, std::string* result) {
            return processes[static_cast<size_t>(thread)]->call(std::to_string(n), result);
        },
        [&] {
            for (auto& p : processes) p->kill();
        });
    if (!done) *error = "a worker process ended before its work was done";
    return done;
}
