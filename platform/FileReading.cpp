/*
 * Reads a file through a POSIX descriptor, so that errno can tell an absent file from one that
 * cannot be read. ReadFileIfPresent does the work and reports failures through Fail;
 * ReadFileIfReadable turns that exception into nothing, and ReadFileBytes turns nothing into empty
 * text.
 */
#include "platform/FileReading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zori {
namespace {

[[noreturn]] void Fail(const std::filesystem::path& fileName, const char* reason) {
    throw EFileReadError(fileName, reason);
}

// Sole owner of the descriptor: it closes it on each way out, including the throws from Fail.
// Copying is deleted because two owners would close the same number twice.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

std::optional<std::string> ReadFileIfPresent(const std::filesystem::path& fileName) {
    // Not blocking: a pipe in the file's place is refused below, not waited on.
    const Descriptor file(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) {
        // ENOTDIR means that a parent in the path is not a folder, so the file cannot exist
        // either.
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        Fail(fileName, std::strerror(errno));
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) Fail(fileName, std::strerror(errno));
    // Opening a folder read-only succeeds, so it has to be refused here.
    if (S_ISDIR(info.st_mode)) Fail(fileName, std::strerror(EISDIR));
    if (!S_ISREG(info.st_mode)) Fail(fileName, "não é um arquivo comum");
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t read = ::read(file.get(), buffer, sizeof buffer);
        if (read < 0) {
            // A signal interrupted the call before it read anything; the read is simply repeated.
            if (errno == EINTR) continue;
            Fail(fileName, std::strerror(errno));
        }
        if (read == 0) return bytes;
        bytes.append(buffer, static_cast<std::size_t>(read));
    }
}

std::optional<std::string> ReadFileIfReadable(const std::filesystem::path& fileName) {
    try {
        return ReadFileIfPresent(fileName);
    } catch (const EFileReadError&) {
        return std::nullopt;
    }
}

std::string ReadFileBytes(const std::filesystem::path& fileName) {
    return ReadFileIfReadable(fileName).value_or(std::string());
}

}  // namespace zori
