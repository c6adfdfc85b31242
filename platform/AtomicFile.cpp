#include "platform/AtomicFile.h"

#include "platform/AtomicFileTemporaries.h"
#include "platform/PrivateFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <random>

namespace zori {

TAtomicFileHook AtomicFileHook = nullptr;

namespace {

// Closes the descriptor and, until released, removes the temporary file: every way out of
// the write but the final rename leaves nothing behind.
class TemporaryFile {
public:
    TemporaryFile(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        Close();
        if (!renamed_) ::unlink(path_.c_str());
    }
    int fd() const { return fd_; }
    const std::filesystem::path& path() const { return path_; }
    int Close() {
        if (fd_ < 0) return 0;
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }
    void MarkRenamed() { renamed_ = true; }

private:
    std::filesystem::path path_;
    int fd_;
    bool renamed_ = false;
};

[[noreturn]] void Fail(const std::filesystem::path& destination, int error) {
    throw EAtomicFileError("Não foi possível gravar o arquivo " + destination.string() + ": " + std::strerror(error));
}

std::string RandomSuffix() {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    std::string suffix;
    for (std::size_t i = 0; i < kAtomicTemporarySuffixLength; ++i)
        suffix += kAtomicTemporaryAlphabet[generator() % kAtomicTemporaryAlphabet.size()];
    return suffix;
}

// A new file beside the destination, created exclusively so that no other file (or a link
// planted in the folder) is ever written through.
TemporaryFile CreateTemporaryBeside(const std::filesystem::path& destination, mode_t mode) {
    const std::filesystem::path folder = destination.has_parent_path() ? destination.parent_path() : ".";
    for (int attempt = 0;; ++attempt) {
        std::filesystem::path temporary = folder / AtomicTemporaryName(destination.filename().string(), RandomSuffix());
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0) {
            // The umask may have taken bits away; the mode asked for is the mode the file gets.
            if (::fchmod(fd, mode) != 0) {
                const int error = errno;
                TemporaryFile owner(std::move(temporary), fd);
                Fail(destination, error);
            }
            return TemporaryFile(std::move(temporary), fd);
        }
        if (errno != EEXIST || attempt >= 16) Fail(destination, errno);
    }
}

void WriteAll(int fd, std::string_view bytes, const std::filesystem::path& destination) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            Fail(destination, errno);
        }
        if (written == 0) Fail(destination, ENOSPC);
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// The rename is durable only once the folder's entry is on the disk too. A folder that
// cannot be synced (some file systems refuse) does not undo a completed write.
void SyncFolderOf(const std::filesystem::path& destination) {
    const std::filesystem::path folder = destination.has_parent_path() ? destination.parent_path() : ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

void WriteFileAtomically(const std::filesystem::path& destination, std::string_view bytes,
                         std::filesystem::perms mode) {
    if (destination.filename().empty()) Fail(destination, EISDIR);
    const std::filesystem::path folder = destination.has_parent_path() ? destination.parent_path() : ".";
    TemporaryFile temporary = CreateTemporaryBeside(destination, static_cast<mode_t>(ModeInFolder(folder, mode)));
    WriteAll(temporary.fd(), bytes, destination);
    if (::fsync(temporary.fd()) != 0) Fail(destination, errno);
    if (temporary.Close() != 0) Fail(destination, errno);
    if (AtomicFileHook != nullptr) AtomicFileHook(kAtomicFileBeforeRename);
    if (::rename(temporary.path().c_str(), destination.c_str()) != 0) Fail(destination, errno);
    temporary.MarkRenamed();
    SyncFolderOf(destination);
}

}  // namespace zori
