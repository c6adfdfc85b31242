#pragma once
// The temporary files of the atomic writer (AtomicFile.h): their names, and their removal
// after a crash. The writer gives its bytes the name ".<name>.<suffix>.tmp" beside the
// destination <name>, the suffix being eight characters of [0-9a-z], and renames the file to
// <name> once it is on the disk. A process killed between the two leaves the temporary file
// behind for good; a program that writes through the writer removes its leftovers at start,
// while no other copy of it can be writing (under its single-instance lock).
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zori {

// Characters of the random part of a temporary name, and how many it has.
inline constexpr std::string_view kAtomicTemporaryAlphabet = "0123456789abcdefghijklmnopqrstuvwxyz";
inline constexpr std::size_t kAtomicTemporarySuffixLength = 8;

// The temporary name of a destination's file name with a suffix of kAtomicTemporarySuffixLength
// characters of kAtomicTemporaryAlphabet.
std::string AtomicTemporaryName(std::string_view destinationName, std::string_view suffix);

// Whether a file name (no folder) has the writer's temporary form for some destination name.
bool IsAtomicTemporaryName(std::string_view fileName);

// A leftover the process was not allowed to remove, and the system's reason.
struct TAtomicTemporaryKept {
    std::filesystem::path file;
    std::string reason;
};

// Removes every regular file with the writer's temporary name under `folder` and its
// subfolders. Nothing else is touched: no other name, no folder, no symbolic link (nor what it
// points to; links to folders are not followed). A folder that does not exist or cannot be
// read is passed over. Returns the leftovers that could not be removed (another user's file
// in a sticky folder, a folder the process may not change), each with the reason; never throws
// for a file system error.
std::vector<TAtomicTemporaryKept> RemoveAtomicTemporaries(const std::filesystem::path& folder);

}  // namespace zori
