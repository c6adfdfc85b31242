#pragma once
// A machine-wide named lock that lets only one process of a program run at a time. It is
// an exclusive flock on a file named after the lock, so the kernel releases it when the
// holding process ends in any way, also when it dies.
#include <filesystem>
#include <string>
#include <string_view>

namespace zori {

class TNamedMutex {
public:
    enum class TResult { Acquired, HeldByAnother, Failed };

    // Creates (if needed) the lock file `name` in `folder`; the default folder is /run/lock
    // when writable, else the temporary folder.
    explicit TNamedMutex(std::string_view name, const std::filesystem::path& folder = {});
    ~TNamedMutex();
    TNamedMutex(const TNamedMutex&) = delete;
    TNamedMutex& operator=(const TNamedMutex&) = delete;

    // Tries to take the lock without waiting. Once acquired it is held until this object is
    // destroyed or the process ends.
    TResult TryAcquire();
    const std::filesystem::path& LockFile() const { return lockFile_; }

private:
    std::filesystem::path lockFile_;
    int descriptor_ = -1;
};

}  // namespace zori
