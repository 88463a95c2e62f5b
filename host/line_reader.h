// Lines read from a file, a pipe or a text one at a time, each bounded: a
// line longer than the limit is not read to its end, so that a file of one
// endless line (a device that never ends, a gigabyte without a line end)
// costs neither memory nor time. The banks and the scripts of user actions
// are read so.
//
// CR LF, a lone LF and a lone CR end a line, and so does CR CR LF (what a
// copy that turned every LF of a CR LF file into CR LF once more makes); a
// last line without an end still counts.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <sys/types.h>

enum class LineRead { line, end, tooLong, error };

class BoundedLineReader {
public:
    // Reads at most `most` bytes into `into`: how many, 0 at the end, -1
    // (and errno) when the read failed.
    using ReadSome = std::function<ssize_t(char* into, size_t most)>;
    // From a descriptor, which stays the caller's.
    BoundedLineReader(int fd, size_t maxLineBytes);
    BoundedLineReader(ReadSome source, size_t maxLineBytes);
    // From a text held in memory (copied).
    static BoundedLineReader ofText(const std::string& text, size_t maxLineBytes);

    // The next line, without its end: at most capacity of its bytes go into
    // buffer and *length says how many; the rest of the line is read and
    // dropped. tooLong when the line goes on past maxLineBytes (it is then
    // not read further); error when a read failed (readError() is errno).
    LineRead next(char* buffer, size_t capacity, size_t* length);
    // The same into a string, which then holds the whole line.
    LineRead next(std::string* line);
    int readError() const { return error; }
    size_t maxLineBytes() const { return limit; }

private:
    bool fill(size_t need);
    template <typename Keep>
    LineRead scan(Keep keep);

    ReadSome source;
    size_t limit;
    char chunk[4096];
    size_t start = 0, end = 0;
    bool endOfInput = false;
    int error = 0;
};
