#include "host/line_reader.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <unistd.h>

BoundedLineReader::BoundedLineReader(int fd, size_t maxLineBytes)
    : BoundedLineReader([fd](char* into, size_t most) { return read(fd, into, most); }, maxLineBytes) {}

BoundedLineReader::BoundedLineReader(ReadSome from, size_t maxLineBytes)
    : source(std::move(from)), limit(maxLineBytes) {}

BoundedLineReader BoundedLineReader::ofText(const std::string& text, size_t maxLineBytes) {
    auto held = std::make_shared<std::string>(text);
    auto at = std::make_shared<size_t>(0);
    return BoundedLineReader(
        [held, at](char* into, size_t most) {
            size_t n = std::min(most, held->size() - *at);
            std::memcpy(into, held->data() + *at, n);
            *at += n;
            return static_cast<ssize_t>(n);
        },
        maxLineBytes);
}

// Makes at least need unread bytes available, unless the input ends first;
// false on a read error.
bool BoundedLineReader::fill(size_t need) {
    while (end - start < need && !endOfInput) {
        if (start > 0) {
            std::memmove(chunk, chunk + start, end - start);
            end -= start;
            start = 0;
        }
        ssize_t got = source(chunk + end, sizeof chunk - end);
        if (got < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        if (got == 0) endOfInput = true;
        end += static_cast<size_t>(got);
    }
    return true;
}

// Reads one line, handing each of its bytes to keep.
template <typename Keep>
LineRead BoundedLineReader::scan(Keep keep) {
    size_t scanned = 0;
    bool any = false;
    for (;;) {
        if (!fill(1)) return LineRead::error;
        if (start == end) break;  // the end of the input
        char c = chunk[start++];
        any = true;
        if (c == '\n') return LineRead::line;
        if (c == '\r') {
            if (!fill(2)) return LineRead::error;
            const char* after = chunk + start;
            size_t left = end - start;
            if (left >= 1 && after[0] == '\n')
                start += 1;
            else if (left >= 2 && after[0] == '\r' && after[1] == '\n')
                start += 2;
            return LineRead::line;
        }
        if (++scanned > limit) return LineRead::tooLong;
        keep(c);
    }
    return any ? LineRead::line : LineRead::end;
}

LineRead BoundedLineReader::next(char* buffer, size_t capacity, size_t* length) {
    *length = 0;
    return scan([&](char c) {
        if (*length < capacity) buffer[(*length)++] = c;
    });
}

LineRead BoundedLineReader::next(std::string* line) {
    line->clear();
    return scan([&](char c) { line->push_back(c); });
}
