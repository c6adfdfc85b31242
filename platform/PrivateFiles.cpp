#include "platform/PrivateFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <vector>

namespace zori {

bool IsGroupFolder(const std::filesystem::path& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    return (info.st_mode & S_ISGID) != 0 && (info.st_mode & S_IRWXG) == S_IRWXG;
}

std::filesystem::perms ModeInFolder(const std::filesystem::path& folder, std::filesystem::perms mode) {
    using std::filesystem::perms;
    if (!IsGroupFolder(folder)) return mode;
    if ((mode & perms::owner_read) != perms::none) mode |= perms::group_read;
    if ((mode & perms::owner_write) != perms::none) mode |= perms::group_write;
    return mode;
}

bool CreatePrivateFolders(const std::filesystem::path& folder, std::error_code& error) {
    namespace fs = std::filesystem;
    error.clear();
    // The usual case, a folder that is already there, costs one look at the disk.
    std::error_code tipo;
    if (fs::is_directory(folder, tipo)) return true;
    // The missing folders, from the deepest up to the first that exists.
    std::vector<fs::path> missing;
    fs::path existing;
    for (fs::path p = folder.lexically_normal(); !p.empty(); p = p.parent_path()) {
        if (p.filename().empty() && p.has_parent_path() && p != p.root_path()) continue;  // a trailing separator
        std::error_code ignored;
        if (fs::exists(p, ignored)) {
            existing = p;
            break;
        }
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    // Below a folder of a group every new folder is the group's; the kernel gives it the group.
    const mode_t kMode = static_cast<mode_t>(
        IsGroupFolder(existing.empty() ? fs::path(".") : existing) ? kGroupFolderMode : kPrivateFolderMode);
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), kMode & 0777) == 0) {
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

bool CreateGroupFolder(const std::filesystem::path& folder, gid_t group, std::error_code& error) {
    error.clear();
    if (::mkdir(folder.c_str(), 0700) != 0) {
        const int failure = errno;
        std::error_code tipo;
        if (failure == EEXIST && std::filesystem::is_directory(folder, tipo)) return true;
        error.assign(failure == EEXIST ? ENOTDIR : failure, std::generic_category());
        return false;
    }
    // Given to the group before it is opened to it; a folder that cannot be the group's is not
    // left behind as the creator's alone.
    if (::chown(folder.c_str(), static_cast<uid_t>(-1), group) != 0 ||
        ::chmod(folder.c_str(), static_cast<mode_t>(kGroupFolderMode)) != 0) {
        error.assign(errno, std::generic_category());
        ::rmdir(folder.c_str());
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

// Opens for appending; a file this call creates gets its mode (and group) whatever the umask.
// An existing file is opened without O_CREAT, which the kernel may refuse on another user's
// file in a shared sticky folder (fs.protected_regular) even though it may be written.
int OpenForAppend(const std::filesystem::path& file, std::optional<gid_t> group) {
    namespace fs = std::filesystem;
    constexpr int kFlags = O_WRONLY | O_APPEND | O_CLOEXEC;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int existing = ::open(file.c_str(), kFlags);
        if (existing >= 0 || errno != ENOENT) return existing;
        const int created = ::open(file.c_str(), kFlags | O_CREAT | O_EXCL, static_cast<mode_t>(kPrivateFileMode));
        if (created < 0) {
            if (errno == EEXIST) continue;  // another process made it in between
            return -1;
        }
        const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
        const fs::perms shared = kPrivateFileMode | fs::perms::group_read | fs::perms::group_write;
        const mode_t mode = static_cast<mode_t>(group ? shared : ModeInFolder(folder, kPrivateFileMode));
        // Given to the group before it is opened to it; the umask may have taken bits away. A
        // new file that cannot be the group's is not left behind as the creator's alone.
        if ((group && ::fchown(created, static_cast<uid_t>(-1), *group) != 0) || ::fchmod(created, mode) != 0) {
            const int failure = errno;
            ::close(created);
            ::unlink(file.c_str());
            errno = failure;
            return -1;
        }
        return created;
    }
    return ::open(file.c_str(), kFlags);
}

}  // namespace

bool AppendToPrivateFile(const std::filesystem::path& file, std::string_view bytes, std::error_code& error,
                         std::optional<gid_t> group) {
    error.clear();
    const Descriptor fd(OpenForAppend(file, group));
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
