/*
 * Tries the exact name first, then scans the folder and returns the first entry that matches
 * without regard to case; a listing error ends the scan as no match.
 */
#include "platform/FileNames.h"

#include "platform/StrUtils.h"

namespace zori {

std::filesystem::path FindFileIgnoringCase(const std::filesystem::path& folder, std::string_view name) {
    const std::filesystem::path exact = folder / std::string(name);
    std::error_code error;
    if (std::filesystem::exists(exact, error)) return exact;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (SameText(it->path().filename().string(), name)) return it->path();
    }
    return exact;
}

}  // namespace zori
