/*
 * Blocks the two termination signals and queues them on a signalfd, using one set for both steps
 * so that they cannot disagree.
 */
#include "platform/TerminationSignals.h"

#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <cerrno>
#include <system_error>

namespace zori {
namespace {

sigset_t RequestsToEnd() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

}  // namespace

TTerminationSignals::TTerminationSignals() {
    const sigset_t set = RequestsToEnd();
    // This call returns its error number instead of setting errno.
    if (const int error = pthread_sigmask(SIG_BLOCK, &set, nullptr); error != 0)
        throw std::system_error(error, std::system_category(), "pthread_sigmask");
    descriptor_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (descriptor_ < 0) throw std::system_error(errno, std::system_category(), "signalfd");
}

TTerminationSignals::~TTerminationSignals() {
    if (descriptor_ >= 0) close(descriptor_);
}

int TTerminationSignals::Take() {
    signalfd_siginfo info{};
    // The descriptor is non-blocking, so with nothing pending the read fails at once and gives 0.
    if (read(descriptor_, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) return 0;
    return static_cast<int>(info.ssi_signo);
}

}  // namespace zori
