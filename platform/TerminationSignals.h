#pragma once
// SIGTERM and SIGINT, the operating system's request that the program end (logout, shutdown,
// Ctrl+C), as an event to read instead of a handler. Libraries loaded later cannot take them
// over: the database client installs handlers of its own for both at its first connection,
// and those handlers then keep the program from ever ending.
#include <csignal>

namespace zori {

class TTerminationSignals {
public:
    // Blocks SIGTERM and SIGINT and opens a descriptor that becomes readable when one of them
    // arrives. Must be constructed before the process starts any thread: a thread inherits the
    // blocked set when it is created, and a thread that has it unblocked would receive the
    // signal in place of the descriptor. A signal that the process was started with ignored
    // stays ignored. Throws std::system_error when the system refuses.
    TTerminationSignals();
    // Closes the descriptor. The signals stay blocked: the process is ending, and a second
    // request must not cut its last steps short.
    ~TTerminationSignals();
    TTerminationSignals(const TTerminationSignals&) = delete;
    TTerminationSignals& operator=(const TTerminationSignals&) = delete;

    // Readable while a request is pending; watch it with the event loop.
    int Descriptor() const { return descriptor_; }
    // Takes one pending request and returns its signal number, or 0 when none is pending.
    int Take();

private:
    int descriptor_ = -1;
};

}  // namespace zori
