#include "platform/host_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

bool writeHostFileAtomically(const std::string& path, const std::string& data, std::string* error) {
    std::string dir = ".";
    size_t slash = path.rfind('/');
    if (slash != std::string::npos) dir = slash == 0 ? "/" : path.substr(0, slash);
    std::string tmpl = dir + "/.sfxed-write-XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) {
        if (error) *error = std::strerror(errno);
        return false;
    }
    const char* p = data.data();
    size_t left = data.size();
    int err = 0;
    while (left > 0 && err == 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0) {
            if (errno != EINTR) err = errno;
            continue;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (err == 0 && fsync(fd) != 0) err = errno;
    if (close(fd) != 0 && err == 0) err = errno;
    if (err == 0) {
        // mkstemp makes the file private; give it the usual permissions.
        mode_t mask = umask(0);
        umask(mask);
        chmod(name.data(), 0666 & ~mask);
        if (rename(name.data(), path.c_str()) != 0) err = errno;
    }
    if (err != 0) {
        unlink(name.data());
        if (error) *error = std::strerror(err);
        return false;
    }
    return true;
}
