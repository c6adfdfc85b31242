#pragma once
// Files the store must keep are written whole or not at all: the bytes go to a temporary
// name in the destination's own folder, are flushed to the disk (fsync), and only then take
// the destination's name by rename, which the file system makes atomic. A power cut or a
// killed process at any line leaves the old file or the new one, never half of either, and
// never a zero-byte file under the destination's name. A process killed between the flush
// and the rename leaves the temporary file behind; AtomicFileTemporaries.h names those files
// and removes them.
#include "platform/Exception.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace zori {

// A file could not be written; what() names the file and the system's reason.
class EAtomicFileError : public EZORiException {
public:
    using EZORiException::EZORiException;
};

// Writes `bytes` as the whole content of `destination`, replacing any file of that name.
// The folder must exist. A new file is created with `mode` whatever the process's umask
// (the default lets only the owner read it: kept documents hold customers' data), and in a
// folder of a group with the group's bits too (PrivateFiles.h).
// Throws EAtomicFileError ("Não foi possível gravar o arquivo <path>: <reason>") on any
// failure (full disk, file-size limit, no permission, a folder in the way); the temporary
// file is removed and the destination is left as it was.
// Called at each named point of the writer when set, so that a test program can end the
// process there as a power cut would; nullptr in the shipped programs.
using TAtomicFileHook = void (*)(std::string_view point);
extern TAtomicFileHook AtomicFileHook;

// The point after the temporary file is on the disk and closed, before its rename.
inline constexpr std::string_view kAtomicFileBeforeRename = "arquivo-antes-do-rename";

void WriteFileAtomically(const std::filesystem::path& destination, std::string_view bytes,
                         std::filesystem::perms mode = std::filesystem::perms::owner_read |
                                                       std::filesystem::perms::owner_write);

}  // namespace zori
