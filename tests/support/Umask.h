#pragma once
// Sets the process's umask for the life of the object and restores the previous one, so a
// test can show a file's mode does not depend on it.
#include <sys/stat.h>

namespace quiravel::test {

class Umask {
public:
    explicit Umask(mode_t mask) : previous_(::umask(mask)) {}
    ~Umask() { ::umask(previous_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t previous_;
};

// The permission bits of a path (not following a final link); -1 when it does not exist.
inline int ModeOf(const char* path) {
    struct stat info {};
    return ::lstat(path, &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

}  // namespace quiravel::test
