// Work done side by side on the cores of the host.
//
// Numbered pieces of work, handed over one by one in the order of their
// numbers, so that what is made of them (files written, lines printed) is
// the same as when they are done one after another; and worker processes
// that do work for a thread that asks, for code that keeps its state in
// variables every instance shares (AdPlug's MAME and Woody chips): each
// worker is forked from this process, has its own copy of those variables,
// and sends each result back through a socket.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>

// The cores this process may run on.
int availableCores();

// A worker process: a request goes in, the worker does the work on it and
// the result comes back. Start it while this process has no other thread
// (a fork copies only the thread that forks). The worker ends with the
// object, and at once with the thread that started it (the main thread),
// when that ends first: a killed parent leaves no worker behind.
class WorkerProcess {
public:
    using Work = std::function<std::string(const std::string& request)>;
    WorkerProcess() = default;
    ~WorkerProcess();
    WorkerProcess(const WorkerProcess&) = delete;
    WorkerProcess& operator=(const WorkerProcess&) = delete;

    // Forks the worker, which does work on each request it gets and sees the
    // state of this process as it was at this call. False (and *error) when
    // it cannot.
    bool start(Work work, std::string* error);
    // The result of the work on the request; false when the worker has
    // ended before it sent one, or ran out of memory on it (then
    // ranOutOfMemory() is true, and the worker is there for the next).
    bool call(const std::string& request, std::string* result);
    bool ranOutOfMemory() const { return noMemory; }
    // Ends the worker at once, whatever it is doing.
    void kill();

private:
    pid_t pid = -1;
    int fd = -1;
    bool noMemory = false;
};

enum class WorkersKind { threads, processes };

struct ParallelWork {
    int count = 0;    // the pieces, numbered 0 to count - 1
    int workers = 1;  // at most this many at once; 1: one after another on this thread
    WorkersKind kind = WorkersKind::threads;
    // At most this many pieces are being done or done and not yet handed
    // over, which bounds the memory their results take.
    int ahead = 1;
    // Does piece n; its result as bytes. With processes it runs in a worker
    // and sees the state of this process as it was when the work began.
    std::function<std::string(int n)> work;
    // Takes the result of piece n, on this thread, in the order of the
    // numbers; false: no more pieces are wanted.
    std::function<bool(int n, std::string& result)> deliver;
    // Told (when set) that the work goes on with fewer at once: the system
    // gave no more threads or worker processes, or a piece found no memory
    // ("not enough memory for 8 jobs at once; going on with 4").
    std::function<void(const std::string& text)> note;
};

// Does the work. Where the system gives fewer threads or worker processes
// than asked for, or memory runs out for a piece, the work goes on from
// the first piece not handed over with fewer at once (half as many, down to
// one on this thread), and what is handed over is the same. A piece that
// finds no memory on this thread, or a hand-over that throws, ends the
// work with what it threw (once every thread has ended). False
// (and *error) when a worker process ended before it had sent a result;
// what was handed over until then stays handed over.
bool doInOrder(const ParallelWork& work, std::string* error);
