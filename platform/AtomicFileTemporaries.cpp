/*
 * Builds and recognises the names of the atomic writer's temporary files, and clears leftovers
 * from a folder tree. The builder and the recogniser share the prefix, ending and suffix rules, so
 * a change to the form must reach both. Removal goes by name and file type alone and cannot tell a
 * leftover from a file still being written.
 */
#include "platform/AtomicFileTemporaries.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zori {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrefix = ".";
constexpr std::string_view kEnding = ".tmp";

bool IsSuffix(std::string_view text) {
    if (text.size() != kAtomicTemporarySuffixLength) return false;
    for (char c : text)
        if (kAtomicTemporaryAlphabet.find(c) == std::string_view::npos) return false;
    return true;
}

void RemoveUnder(const fs::path& folder, std::vector<TAtomicTemporaryKept>& kept) {
    std::error_code error;
    // The error belongs to this call: a folder that fails ends its own loop, and the parent's walk
    // goes on.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        struct stat info {};
        // lstat describes a link itself, so a link is neither folder nor regular file below and is
        // left alone.
        if (::lstat(path.c_str(), &info) != 0) continue;
        if (S_ISDIR(info.st_mode)) {
            RemoveUnder(path, kept);
        } else if (S_ISREG(info.st_mode) && IsAtomicTemporaryName(path.filename().string())) {
            // ENOENT means the file is already gone, which is the result wanted.
            if (::unlink(path.c_str()) != 0 && errno != ENOENT) kept.push_back({path, std::strerror(errno)});
        }
    }
}

}  // namespace

std::string AtomicTemporaryName(std::string_view destinationName, std::string_view suffix) {
    std::string name(kPrefix);
    name.append(destinationName).append(".").append(suffix).append(kEnding);
    return name;
}

bool IsAtomicTemporaryName(std::string_view fileName) {
    // "." + a destination name of at least one character + "." + suffix + ".tmp"
    constexpr std::size_t kShortest = kPrefix.size() + 1 + 1 + kAtomicTemporarySuffixLength + kEnding.size();
    // The length test comes first so that the subtractions below cannot wrap; the shortest name
    // has 15 characters, as in ".a.01234567.tmp".
    if (fileName.size() < kShortest || !fileName.starts_with(kPrefix) || !fileName.ends_with(kEnding)) return false;
    const std::string_view beforeEnding = fileName.substr(0, fileName.size() - kEnding.size());
    const std::string_view suffix = beforeEnding.substr(beforeEnding.size() - kAtomicTemporarySuffixLength);
    return IsSuffix(suffix) && beforeEnding[beforeEnding.size() - kAtomicTemporarySuffixLength - 1] == '.';
}

std::vector<TAtomicTemporaryKept> RemoveAtomicTemporaries(const fs::path& folder) {
    std::vector<TAtomicTemporaryKept> kept;
    RemoveUnder(folder, kept);
    return kept;
}

}  // namespace zori
