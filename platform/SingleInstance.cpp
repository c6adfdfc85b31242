#include "platform/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace zori {
namespace {

constexpr mode_t kEveryUserMayLock = 0666;

std::filesystem::path DefaultLockFolder(std::string_view name) {
    const std::filesystem::path runLock = "/run/lock";
    std::error_code ignored;
    if (access(runLock.c_str(), W_OK) == 0 || std::filesystem::exists(runLock / std::string(name), ignored))
        return runLock;
    return "/tmp";
}

// Opens the lock file for flock, which needs no write access: an existing file is opened
// read-only, never with O_CREAT (a sticky folder such as /run/lock may refuse O_CREAT on
// another user's file), and a new one is created for every user, whatever the umask.
int OpenForLocking(const std::filesystem::path& file) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int existing = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (existing >= 0 || errno != ENOENT) return existing;
        const int created = open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kEveryUserMayLock);
        if (created >= 0) {
            fchmod(created, kEveryUserMayLock);  // best effort: the umask took bits away
            return created;
        }
        if (errno != EEXIST) return -1;
        // Another copy created it in between: open that one.
    }
    return -1;
}

}  // namespace

TNamedMutex::TNamedMutex(std::string_view name, const std::filesystem::path& folder)
    : lockFile_((folder.empty() ? DefaultLockFolder(name) : folder) / std::string(name)) {}

TNamedMutex::~TNamedMutex() {
    if (descriptor_ >= 0) close(descriptor_);
}

void TNamedMutex::Release() {
    if (descriptor_ >= 0) close(descriptor_);
    descriptor_ = -1;
    held_ = false;
}

TNamedMutex::TResult TNamedMutex::TryAcquire() {
    if (descriptor_ < 0) {
        descriptor_ = OpenForLocking(lockFile_);
        if (descriptor_ < 0) {
            error_ = lockFile_.string() + ": " + std::strerror(errno);
            return TResult::Failed;
        }
    }
    if (flock(descriptor_, LOCK_EX | LOCK_NB) == 0) {
        held_ = true;
        return TResult::Acquired;
    }
    if (errno == EWOULDBLOCK) return TResult::HeldByAnother;
    error_ = lockFile_.string() + ": " + std::strerror(errno);
    return TResult::Failed;
}

}  // namespace zori
