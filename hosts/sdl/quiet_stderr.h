// Silences stderr for the length of a scope.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

// The libraries under SDL write their own complaints to stderr while SDL
// tries one display or sound system after the other (ALSA, Wayland); the
// program says in one line what came of it, so they are kept quiet.
class QuietStderr {
public:
    QuietStderr() {
        std::fflush(stderr);
        saved = dup(2);
        int null = open("/dev/null", O_WRONLY);
        if (saved >= 0 && null >= 0) dup2(null, 2);
        if (null >= 0) close(null);
    }
    ~QuietStderr() {
        std::fflush(stderr);
        if (saved >= 0) {
            dup2(saved, 2);
            close(saved);
        }
    }

private:
    int saved;
};
