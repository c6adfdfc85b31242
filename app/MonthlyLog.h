#pragma once
// The monitor's log: one file per month in the program's folder, "Quiravel_MMYYYY.LOG",
// one entry per line "DD/MM/YYYY HH:mm:ss - message", Windows-1252 text with CR LF line ends
// and no signature. A new file is readable by its owner alone (0600), or in the program folder
// of a group by the group too (0660, GrupoDaPastaDoPrograma). Entries are appended;
// the file is never reloaded and rewritten, so an unreadable old log cannot make the month's
// entries disappear.
#include <filesystem>
#include <string_view>

#include "platform/DateTime.h"

namespace quiravel {

class TMonthlyLog {
public:
    explicit TMonthlyLog(std::filesystem::path folder) : folder_(std::move(folder)) {}

    // The file that holds the entries of the month of `when`.
    std::filesystem::path FileFor(zori::TDateTime when) const;
    // Appends one entry stamped with `when`. A message with line breaks takes several lines;
    // only the first carries the date and time. Throws std::runtime_error when the file
    // cannot be written.
    void Append(std::string_view message, zori::TDateTime when) const;

private:
    std::filesystem::path folder_;
};

}  // namespace quiravel
