#pragma once
// The monitor program itself, started as a separate process the way a desktop session
// starts it: a copy of the executable in a program folder of the test's own (it reads
// "Veldrix.ini" and writes its log beside itself), on Qt's offscreen platform, with its
// single-instance lock in a folder of the test's own. Optionally under another user id,
// through setpriv. A process still running when the owner goes out of scope is killed.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

namespace quiravel::test {

class MonitorProcess {
public:
    using Clock = std::chrono::steady_clock;

    // Copies the monitor into `programFolder` (once; every copy of one test shares it).
    static void InstallInto(const std::filesystem::path& programFolder);

    // Starts the copy in `programFolder`; `uid` 0 keeps this process's user.
    MonitorProcess(const std::filesystem::path& programFolder, const std::filesystem::path& lockFolder, uid_t uid = 0);
    ~MonitorProcess();
    MonitorProcess(const MonitorProcess&) = delete;
    MonitorProcess& operator=(const MonitorProcess&) = delete;

    pid_t Pid() const { return pid_; }
    void Signal(int signal) const;
    // The exit status as waitpid gives it, or nothing when the process still runs after `limit`.
    std::optional<int> WaitForExit(std::chrono::milliseconds limit);
    bool Running();
    // Waits until the process's standard error holds `text`; false after `limit`.
    bool WaitForError(const std::string& text, std::chrono::milliseconds limit);
    const std::string& ErrorOutput() const { return errors_; }

private:
    void ReadErrors();

    pid_t pid_ = -1;
    int errorPipe_ = -1;
    std::string errors_;
    std::optional<int> status_;
};

// Waits until `condition` holds, checking every 50 ms; false after `limit`.
template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds limit) {
    const auto end = MonitorProcess::Clock::now() + limit;
    while (!condition()) {
        if (MonitorProcess::Clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

}  // namespace quiravel::test
