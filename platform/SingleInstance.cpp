#include "platform/SingleInstance.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zori {
namespace {

std::filesystem::path DefaultLockFolder() {
    const std::filesystem::path runLock = "/run/lock";
    if (access(runLock.c_str(), W_OK) == 0) return runLock;
    return std::filesystem::temp_directory_path();
}

}  // namespace

TNamedMutex::TNamedMutex(std::string_view name, const std::filesystem::path& folder)
    : lockFile_((folder.empty() ? DefaultLockFolder() : folder) / std::string(name)) {}

TNamedMutex::~TNamedMutex() {
    if (descriptor_ >= 0) close(descriptor_);
}

TNamedMutex::TResult TNamedMutex::TryAcquire() {
    if (descriptor_ < 0) {
        descriptor_ = open(lockFile_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (descriptor_ < 0) return TResult::Failed;
    }
    if (flock(descriptor_, LOCK_EX | LOCK_NB) == 0) return TResult::Acquired;
    return errno == EWOULDBLOCK ? TResult::HeldByAnother : TResult::Failed;
}

}  // namespace zori
