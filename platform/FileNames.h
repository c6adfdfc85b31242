#pragma once
// Finding a file whose name came from Windows (settings, certificate store) on a file system
// where case matters.
#include <filesystem>
#include <string_view>

namespace zori {

// The path of the file `name` in `folder`, matched without regard to ASCII case when no
// file of exactly that name exists (Windows names reach a case-sensitive file system).
// Gives folder / name when nothing matches, so the caller sees the usual "missing" path.
std::filesystem::path FindFileIgnoringCase(const std::filesystem::path& folder, std::string_view name);

}  // namespace zori
