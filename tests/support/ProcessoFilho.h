#pragma once
// Runs part of a test in a child process of its own, which shares everything the test set up
// (the store's connection, the monitor, the double) and never returns to the test: for work
// that ends abruptly, or that runs under another user's id.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace quiravel::test {

// Runs Corpo in a child process that ends by Corpo's own abrupt end, or with 0 after it, or
// with 2 when it raised. Returns the wait status.
template <typename F>
int EmProcessoFilho(F Corpo) {
    std::fflush(nullptr);
    const pid_t filho = fork();
    if (filho == 0) {
        try {
            Corpo();
        } catch (...) {
            _exit(2);
        }
        _exit(0);
    }
    int status = 0;
    waitpid(filho, &status, 0);
    return status;
}

}  // namespace quiravel::test
