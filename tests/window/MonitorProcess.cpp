/*
 * Runs the real monitor program as a child process, so that tests can signal it, wait for its end
 * and read what it writes to standard error. The program is first copied into a test's folder; the
 * constructor then forks and starts that copy with a prepared environment, keeping the read end of
 * a pipe joined to its standard error. Output builds up in `errors_` only when one of the waiting
 * methods drains the pipe. The exit status is collected once, in Running(), and kept in `status_`,
 * on which the waits and the destructor rely.
 */
#include "tests/window/MonitorProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace quiravel::test {
namespace {

constexpr const char* kProgramName = "quiravel";

// This process's environment for the monitor: no display, no session bus (nothing of a
// desktop that may run the tests leaks in), the offscreen platform, the test's lock folder.
std::vector<std::string> MonitorEnvironment(const std::filesystem::path& programFolder,
                                            const std::filesystem::path& lockFolder) {
    // Each name keeps its "=", so that "HOME=" does not also drop a longer name beginning with
    // HOME. The last three are dropped because they are added again below: two entries of one name
    // would leave it to the reader which one counts.
    const std::vector<std::string> dropped = {
        "DISPLAY=", "WAYLAND_DISPLAY=", "DBUS_SESSION_BUS_ADDRESS=", "XDG_RUNTIME_DIR=",
        "HOME=",    "QT_QPA_PLATFORM=", "QUIRAVEL_LOCK_FOLDER="};
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        bool drop = false;
        for (const std::string& prefix : dropped) drop = drop || variable.rfind(prefix, 0) == 0;
        if (!drop) environment.push_back(variable);
    }
    environment.push_back("QT_QPA_PLATFORM=offscreen");
    environment.push_back("HOME=" + programFolder.string());
    environment.push_back("QUIRAVEL_LOCK_FOLDER=" + lockFolder.string());
    return environment;
}

// The array that execve expects, closed by a null pointer. It points into `texts`, which must stay
// alive and unchanged until the call.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

void MonitorProcess::InstallInto(const std::filesystem::path& programFolder) {
    const std::filesystem::path copy = programFolder / kProgramName;
    std::filesystem::copy_file(QUIRAVEL_MONITOR_PROGRAM, copy, std::filesystem::copy_options::overwrite_existing);
    // Mode 755: the constructor may start the copy under another user, who needs to read and
    // execute it.
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                           std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                           std::filesystem::perms::others_exec);
}

MonitorProcess::MonitorProcess(const std::filesystem::path& programFolder, const std::filesystem::path& lockFolder,
                               uid_t uid) {
    std::vector<std::string> arguments;
    // With uid 0 the monitor runs as the test's own user. Otherwise setpriv changes user and
    // group, drops the supplementary groups and then executes the monitor in its own place, so
    // `pid_` is still the monitor's.
    if (uid != 0) {
        const std::string id = std::to_string(uid);
        arguments = {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups", "--"};
    }
    arguments.push_back((programFolder / kProgramName).string());
    std::vector<std::string> environment = MonitorEnvironment(programFolder, lockFolder);
    // Built before the fork, so the child has its arguments ready and allocates no memory between
    // fork and execve.
    std::vector<char*> argv = Pointers(arguments);
    std::vector<char*> envp = Pointers(environment);

    int errors[2];
    // Close-on-exec keeps both pipe ends out of the monitor. The copy that dup2 makes as standard
    // error does not inherit the flag, and so survives execve.
    if (pipe2(errors, O_CLOEXEC) != 0) throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork: " + std::string(std::strerror(errno)));
    if (pid_ == 0) {
        dup2(errors[1], STDERR_FILENO);
        const int nothing = open("/dev/null", O_RDWR);
        dup2(nothing, STDIN_FILENO);
        dup2(nothing, STDOUT_FILENO);
        if (chdir(programFolder.c_str()) != 0) _exit(126);
        // The monitor starts as a session starts it: no signal blocked or ignored (a test run
        // from a background job inherits SIGINT ignored).
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        struct sigaction byDefault {};
        byDefault.sa_handler = SIG_DFL;
        sigaction(SIGINT, &byDefault, nullptr);
        sigaction(SIGTERM, &byDefault, nullptr);
        execve(argv[0], argv.data(), envp.data());
        // Reached only if execve failed. _exit skips the exit handlers and buffered output copied
        // from the test process; 127 tells this apart from the 126 of a failed chdir.
        _exit(127);
    }
    // With the parent's copy of the write end closed, the pipe reports its end once the child's
    // side is closed as well.
    close(errors[1]);
    errorPipe_ = errors[0];
    // Lets ReadErrors() stop when the pipe is empty, where it would otherwise block for as long as
    // the monitor ran in silence.
    fcntl(errorPipe_, F_SETFL, O_NONBLOCK);
}

MonitorProcess::~MonitorProcess() {
    if (Running()) {
        kill(pid_, SIGKILL);
        // Waiting after the SIGKILL also collects the child, which would otherwise remain as a
        // zombie of the test process.
        WaitForExit(std::chrono::seconds(30));
    }
    if (errorPipe_ >= 0) close(errorPipe_);
}

void MonitorProcess::Signal(int signal) const { kill(pid_, signal); }

bool MonitorProcess::Running() {
    if (status_) return false;
    int status = 0;
    // waitpid hands over a child's status only once, so it is stored and later calls answer from
    // it. WNOHANG returns 0 while the child still runs, which leaves `status_` empty.
    if (waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
    return !status_;
}

std::optional<int> MonitorProcess::WaitForExit(std::chrono::milliseconds limit) {
    WaitUntil([this] { return !Running(); }, limit);
    ReadErrors();
    // Empty when the limit passed with the monitor still running. Otherwise it is the raw waitpid
    // status, to be read with WIFEXITED, WEXITSTATUS and the like: an exit code of 1 appears as
    // 256.
    return status_;
}

void MonitorProcess::ReadErrors() {
    char buffer[4096];
    ssize_t count;
    while ((count = read(errorPipe_, buffer, sizeof buffer)) > 0) errors_.append(buffer, static_cast<size_t>(count));
}

bool MonitorProcess::WaitForError(const std::string& text, std::chrono::milliseconds limit) {
    return WaitUntil(
        [&] {
            ReadErrors();
            // Searches everything gathered since the start, so a text that arrived in two reads,
            // or before this call, is found too.
            return errors_.find(text) != std::string::npos;
        },
        limit);
}

}  // namespace quiravel::test
