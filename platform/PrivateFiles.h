#pragma once
// What only the till's owner may read (kept documents with customers' data, the log with keys
// and reasons, certificates and their passwords) is created for the owner alone: folders
// 0700 and files 0600, whatever the process's umask. Whole documents are written through
// AtomicFile.h, whose default mode is the same; this unit creates the folders and appends to
// files that grow, such as logs.
//
// A folder of a group (IsGroupFolder: the set-group-id bit and the group's read, write and
// search bits) is one that the runs of several users share on purpose, the members of the
// group: what is created in it stays the group's. Every folder made in it is a folder of the
// group too (02770; the kernel gives it the group) and every file made in it can be read and
// written by the group as by its owner (ModeInFolder), so that a run of one member, or of
// root, never leaves the others a folder or file they cannot use.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

namespace zori {

inline constexpr std::filesystem::perms kPrivateFolderMode = std::filesystem::perms::owner_all;
inline constexpr std::filesystem::perms kPrivateFileMode =
    std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
inline constexpr std::filesystem::perms kGroupFolderMode =
    std::filesystem::perms::set_gid | std::filesystem::perms::owner_all | std::filesystem::perms::group_all;

// Whether `folder` is a folder of a group, as above; false when it cannot be looked at.
bool IsGroupFolder(const std::filesystem::path& folder);

// The mode a file asked for as `mode` is created with in `folder`: `mode` itself, and in a
// folder of a group also the owner's read and write bits for the group.
std::filesystem::perms ModeInFolder(const std::filesystem::path& folder, std::filesystem::perms mode);

// Creates `folder` and each missing folder above it with kPrivateFolderMode, or, below a
// folder of a group, as folders of that group. Folders that already exist keep their mode and
// owner (the program's folder may be shared on purpose). Returns false and sets `error` when
// a folder could not be created or `folder` names something that is not a folder; true when
// it exists as a folder.
bool CreatePrivateFolders(const std::filesystem::path& folder, std::error_code& error);

// Creates `folder` (its parent must exist) as a folder of `group`, whatever the umask and
// whatever group its parent would give it. A folder already there is left as it is. The
// process must be root or a member of `group`. Returns false and sets `error` when it could
// not be created or given to the group, or names something that is not a folder.
bool CreateGroupFolder(const std::filesystem::path& folder, gid_t group, std::error_code& error);

// Appends `bytes` to `file` in one write per call (concurrent appends do not interleave),
// creating it when missing with kPrivateFileMode (ModeInFolder), or, given `group`, as a file
// of that group that its members may read and write too (0660). An existing file keeps its
// mode and group. The folder must exist. Returns false and sets `error` when the file cannot
// be opened, given to the group or written.
bool AppendToPrivateFile(const std::filesystem::path& file, std::string_view bytes, std::error_code& error,
                         std::optional<gid_t> group = std::nullopt);

}  // namespace zori
