#pragma once
// The entries of one folder, read on past what cannot be read. std::filesystem's iterators end
// a walk at their first error, so one entry the program may not read would hide every entry
// after it; here each entry that cannot be read is named with its reason and left out, and
// the rest is listed.
#include <filesystem>
#include <string>
#include <vector>

namespace zori {

struct TFolderEntry {
    std::filesystem::path path;
    // A folder (a symbolic link to one is not: walks never follow them); otherwise a regular
    // file, or a symbolic link to one.
    bool folder = false;
};

// An entry, or the folder itself, that could not be read, and the system's reason.
struct TFolderProblem {
    std::filesystem::path path;
    std::string reason;
};

struct TFolderListing {
    std::vector<TFolderEntry> entries;
    std::vector<TFolderProblem> problems;
};

// The folders and regular files directly in Folder. Entries of other kinds are left out
// silently. An entry whose kind cannot be read is a problem; so is the folder itself when it
// cannot be opened, or its reading fails before its end (what was read before stays listed).
// A folder that does not exist lists nothing, with no problem. Never throws but for memory.
TFolderListing ListFolder(const std::filesystem::path& Folder);

}  // namespace zori
