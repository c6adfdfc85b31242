#pragma once
// Reading a whole file. For a file the program cannot do without, a file that is not there and
// a file that is there but cannot be read are two different things: the first may leave a
// default in force, the second must never (a settings file that exists holds a choice the
// program may not replace by its own); ReadFileIfPresent tells them apart. ReadFileIfReadable
// and ReadFileBytes make no such difference.
#include <filesystem>
#include <optional>
#include <string>

#include "platform/Exception.h"

namespace zori {

// A file exists but could not be read; what() names it and gives the system's reason:
// "Não foi possível ler o arquivo <path>: <reason>".
class EFileReadError : public EZORiException {
public:
    EFileReadError(std::filesystem::path file, const std::string& reason)
        : EZORiException("Não foi possível ler o arquivo " + file.string() + ": " + reason), file_(std::move(file)) {}
    const std::filesystem::path& File() const { return file_; }

private:
    std::filesystem::path file_;
};

// The whole file as bytes, or nothing when no file of that name exists. Throws EFileReadError
// when something of that name exists but cannot be opened or read to its end: no permission,
// a folder, a device or pipe in its place (never waited on), an input/output error.
std::optional<std::string> ReadFileIfPresent(const std::filesystem::path& fileName);

// The whole file as bytes, or nothing when it is not there or cannot be opened or read to its
// end, as ReadFileIfPresent finds it (never an exception).
std::optional<std::string> ReadFileIfReadable(const std::filesystem::path& fileName);

// ReadFileIfReadable, empty for a file that is not there or cannot be read.
std::string ReadFileBytes(const std::filesystem::path& fileName);

}  // namespace zori
