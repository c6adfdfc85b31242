#pragma once
// A machine-wide named lock that lets only one process of a program run at a time, whoever
// runs it. It is an exclusive flock on a file named after the lock, so the kernel releases it
// when the holding process ends in any way, also when it dies.
#include <filesystem>
#include <string>
#include <string_view>

namespace zori {

class TNamedMutex {
public:
    enum class TResult { Acquired, HeldByAnother, Failed };

    // The lock file `name` in `folder`. The default folder is /run/lock when this user can
    // write there or the lock file already exists there, else /tmp: folders that every user
    // of the machine shares (never a per-user temporary folder).
    explicit TNamedMutex(std::string_view name, const std::filesystem::path& folder = {});
    ~TNamedMutex();
    TNamedMutex(const TNamedMutex&) = delete;
    TNamedMutex& operator=(const TNamedMutex&) = delete;

    // Tries to take the lock without waiting. Once acquired it is held until it is released,
    // this object is destroyed or the process ends. The file is created readable and writable by every user,
    // and an existing one only needs to be readable, so a copy started by another user finds
    // the lock held (HeldByAnother). Failed means the lock file could not be opened or locked
    // at all: nothing is known about another copy, and Error() says why.
    TResult TryAcquire();
    // Gives the lock up, so that another copy may take it; TryAcquire may take it again.
    void Release();
    // Whether this object holds the lock now.
    bool Held() const { return held_; }
    const std::filesystem::path& LockFile() const { return lockFile_; }
    // After Failed: the lock file's path and the system's reason.
    const std::string& Error() const { return error_; }

private:
    std::filesystem::path lockFile_;
    int descriptor_ = -1;
    bool held_ = false;
    std::string error_;
};

}  // namespace zori
