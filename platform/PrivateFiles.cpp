#include "platform/PrivateFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <vector>

namespace zori {

bool CreatePrivateFolders(const std::filesystem::path& folder, std::error_code& error) {
    namespace fs = std::filesystem;
    error.clear();
    // The usual case, a folder that is already there, costs one look at the disk.
    std::error_code tipo;
    if (fs::is_directory(folder, tipo)) return true;
    // The missing folders, from the deepest up to the first that exists.
    std::vector<fs::path> missing;
    for (fs::path p = folder.lexically_normal(); !p.empty(); p = p.parent_path()) {
        if (p.filename().empty() && p.has_parent_path() && p != p.root_path()) continue;  // a trailing separator
        std::error_code ignored;
        if (fs::exists(p, ignored)) break;
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    constexpr mode_t kMode = static_cast<mode_t>(kPrivateFolderMode);
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), kMode) == 0) {
            // The umask may have taken bits away; the folder is ours and new.
            if (::chmod(it->c_str(), kMode) != 0) {
                error.assign(errno, std::generic_category());
                return false;
            }
        } else if (errno != EEXIST) {
            error.assign(errno, std::generic_category());
            return false;
        }
        // EEXIST: another process made it in between; its mode is its creator's.
    }
    if (!fs::is_directory(folder, tipo)) {
        error = tipo ? tipo : std::make_error_code(std::errc::not_a_directory);
        return false;
    }
    return true;
}

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Opens for appending; a file this call creates gets the private mode whatever the umask.
int OpenForAppend(const std::filesystem::path& file) {
    constexpr mode_t kMode = static_cast<mode_t>(kPrivateFileMode);
    constexpr int kFlags = O_WRONLY | O_APPEND | O_CLOEXEC;
    const int created = ::open(file.c_str(), kFlags | O_CREAT | O_EXCL, kMode);
    if (created >= 0) {
        ::fchmod(created, kMode);  // the umask may have taken bits away
        return created;
    }
    if (errno != EEXIST) return -1;
    return ::open(file.c_str(), kFlags);
}

}  // namespace

bool AppendToPrivateFile(const std::filesystem::path& file, std::string_view bytes, std::error_code& error) {
    error.clear();
    const Descriptor fd(OpenForAppend(file));
    if (fd.get() < 0) {
        error.assign(errno, std::generic_category());
        return false;
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd.get(), bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            error.assign(errno, std::generic_category());
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace zori
