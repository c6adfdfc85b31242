#pragma once
// What only the till's owner may read (kept documents with customers' data, the log with keys
// and reasons, certificates and their passwords) is created for the owner alone: folders
// 0700 and files 0600, whatever the process's umask. Whole documents are written through
// AtomicFile.h, whose default mode is the same; this unit creates the folders and appends to
// files that grow, such as logs.
#include <filesystem>
#include <string_view>
#include <system_error>

namespace zori {

inline constexpr std::filesystem::perms kPrivateFolderMode = std::filesystem::perms::owner_all;
inline constexpr std::filesystem::perms kPrivateFileMode =
    std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;

// Creates `folder` and each missing folder above it with kPrivateFolderMode. Folders that
// already exist keep their mode and owner (the program's folder may be shared on purpose).
// Returns false and sets `error` when a folder could not be created or `folder` names
// something that is not a folder; true when it exists as a folder.
bool CreatePrivateFolders(const std::filesystem::path& folder, std::error_code& error);

// Appends `bytes` to `file` in one write per call (concurrent appends do not interleave),
// creating it with kPrivateFileMode when missing; an existing file keeps its mode. The folder
// must exist. Returns false and sets `error` when the file cannot be opened or written.
bool AppendToPrivateFile(const std::filesystem::path& file, std::string_view bytes, std::error_code& error);

}  // namespace zori
