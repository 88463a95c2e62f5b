#include "host/parallel_work.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <mutex>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <system_error>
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

// What comes back for a request: its result after 'R', or 'M' alone when
// the worker ran out of memory on it.
constexpr char kResult = 'R', kNoMemory = 'M';

// The worker: each request that comes in gets its result back; the end of
// the socket is the end of the work.
[[noreturn]] void serve(int fd, const WorkerProcess::Work& work) {
    std::string request;
    for (;;) {
        try {
            if (!receiveMessage(fd, &request)) _exit(0);
            if (!sendMessage(fd, kResult + work(request))) _exit(1);
        } catch (const std::bad_alloc&) {
            if (!sendMessage(fd, std::string(1, kNoMemory))) _exit(1);
        } catch (...) {
            _exit(1);
        }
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
    noMemory = false;
    if (fd < 0 || !sendMessage(fd, request) || !receiveMessage(fd, result) || result->empty()) return false;
    if ((*result)[0] == kNoMemory) {
        noMemory = true;
        return false;
    }
    result->erase(0, 1);
    return true;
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

enum class Piece : char { waiting, done, failed, noMemory };

// How a run of onThreads ended: at which piece, and why.
struct Run {
    int next = 0;               // the first piece not handed over
    Piece why = Piece::done;    // failed, noMemory, or done (all handed over, or deliver said no)
    int threads = 0;            // how many could be started
    std::exception_ptr thrown;  // what a hand-over threw
};

// Does the pieces from `from` on, each on one of `workers` threads,
// doPiece(thread, n) giving its result, and hands the results over in order
// on this thread. The pieces before the first that could not be done are
// all handed over, none after it. stopWorkers is called when no more
// results are wanted, for workers that may be slow to notice. Fewer threads
// than asked for are started when the system gives no more.
//
// Only this thread ends the work: a piece that fails is noted in its place,
// and the hand-over stops when it comes to it. (A thread that stopped the
// work itself could see the stop cleared by a hand-over that ended just
// after, and the other threads then waited for good.)
Run onThreads(const ParallelWork& w, int from, int workers, int ahead,
              const std::function<Piece(int thread, int n, std::string* result)>& doPiece,
              const std::function<void()>& stopWorkers) {
    std::mutex lock;
    std::condition_variable changed;
    int next = from, delivered = from;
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
            Piece outcome;
            try {
                outcome = doPiece(thread, n, &result);
            } catch (const std::bad_alloc&) {
                outcome = Piece::noMemory;
            } catch (...) {
                outcome = Piece::failed;
            }
            {
                std::lock_guard<std::mutex> hold(lock);
                if (outcome == Piece::done)
                    results[static_cast<size_t>(n)] = std::move(result);
                else
                    firstFailed = std::min(firstFailed, n);
                state[static_cast<size_t>(n)] = outcome;
            }
            changed.notify_all();
            if (outcome != Piece::done) return;
        }
    };
    std::vector<std::thread> threads;
    try {
        for (int i = 0; i < workers; ++i) threads.emplace_back(work, i);
    } catch (const std::system_error&) {
        // No more threads (a limit of threads, or of address space for
        // their stacks): the ones there are do the work.
    }
    Run run;
    run.threads = static_cast<int>(threads.size());
    run.next = from;
    if (threads.empty()) return run;
    bool more = true;
    for (int n = from; n < w.count && more; ++n) {
        std::string result;
        {
            std::unique_lock<std::mutex> hold(lock);
            changed.wait(hold, [&] { return state[static_cast<size_t>(n)] != Piece::waiting; });
            if (state[static_cast<size_t>(n)] != Piece::done) {
                run.why = state[static_cast<size_t>(n)];
                break;
            }
            result = std::move(results[static_cast<size_t>(n)]);
        }
        try {
            more = w.deliver(n, result);
        } catch (...) {
            // A hand-over may have done part of its work: it is not done
            // again, and what it threw ends the work, once every thread has.
            run.thrown = std::current_exception();
            break;
        }
        run.next = n + 1;
        {
            std::lock_guard<std::mutex> hold(lock);
            delivered = n + 1;
        }
        changed.notify_all();
    }
    if (!more) run.next = w.count;
    {
        std::lock_guard<std::mutex> hold(lock);
        stop = true;
    }
    changed.notify_all();
    if (run.why != Piece::done || run.next < w.count) stopWorkers();
    for (std::thread& t : threads) t.join();
    if (run.thrown) std::rethrow_exception(run.thrown);
    return run;
}

// The pieces from `from` on, one after another on this thread. A piece
// that finds no memory here throws, and the caller says so.
void oneAfterAnother(const ParallelWork& w, int from) {
    for (int n = from; n < w.count; ++n) {
        std::string result = w.work(n);
        if (!w.deliver(n, result)) break;
    }
}

}  // namespace

bool doInOrder(const ParallelWork& w, std::string* error) {
    if (w.count <= 0) return true;
    int ahead = std::max(1, w.ahead);
    int workers = std::min({w.workers, w.count, ahead});
    int from = 0;
    auto note = [&](const std::string& text) {
        if (w.note) w.note(text);
    };
    // Goes on from where the work stopped with fewer at once: as many as
    // could be started, or half as many for want of memory, the pieces in
    // flight fewer too.
    auto fewer = [&](int now, const std::string& why) {
        note(why + " for " + std::to_string(workers) + " jobs at once; going on with " + std::to_string(now));
        ahead = std::max(1, ahead * now / workers);
        workers = now;
    };
    while (workers > 1) {
        Run run;
        if (w.kind == WorkersKind::threads) {
            run = onThreads(
                w, from, workers, ahead,
                [&](int, int n, std::string* result) {
                    *result = w.work(n);
                    return Piece::done;
                },
                [] {});
        } else {
            // One worker process for each thread, all forked before the
            // threads start; a thread hands its piece's number to its worker.
            std::vector<std::unique_ptr<WorkerProcess>> processes;
            std::string why;
            for (int i = 0; i < workers; ++i) {
                auto process = std::make_unique<WorkerProcess>();
                auto byNumber = [&w](const std::string& request) { return w.work(std::stoi(request)); };
                if (!process->start(byNumber, &why)) break;
                processes.push_back(std::move(process));
            }
            const int started = static_cast<int>(processes.size());
            if (started < workers) {
                fewer(std::max(1, started), "cannot start worker processes (" + why + ")");
                if (started <= 1) break;
            }
            run = onThreads(
                w, from, workers, ahead,
                [&](int thread, int n, std::string* result) {
                    WorkerProcess& p = *processes[static_cast<size_t>(thread)];
                    if (p.call(std::to_string(n), result)) return Piece::done;
                    return p.ranOutOfMemory() ? Piece::noMemory : Piece::failed;
                },
                [&] {
                    for (auto& p : processes) p->kill();
                });
        }
        from = run.next;
        if (run.why == Piece::failed) {
            *error = "a worker process ended before its work was done";
            return false;
        }
        if (run.threads < workers) fewer(std::max(1, run.threads), "cannot start threads");
        if (run.why == Piece::noMemory) {
            fewer(std::max(1, workers / 2), "not enough memory");
            continue;
        }
        if (from < w.count && run.threads < 2) break;
        if (from < w.count) continue;
        return true;
    }
    oneAfterAnother(w, from);
    return true;
}
