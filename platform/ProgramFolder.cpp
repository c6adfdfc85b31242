/*
 * Resolves the running executable's link under /proc to its folder, or falls back to the current
 * directory.
 */
#include "platform/ProgramFolder.h"

namespace zori {

std::filesystem::path ProgramFolder() {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::filesystem::current_path();
    return executable.parent_path();
}

}  // namespace zori
