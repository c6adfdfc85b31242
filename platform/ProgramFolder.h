#pragma once
// Where the program lives: the folder its settings, logs, schemas and saved documents are
// found relative to.
#include <filesystem>

namespace zori {

// The folder of the running executable (where the program keeps its INI file, log files,
// schema folder and save folders).
std::filesystem::path ProgramFolder();

}  // namespace zori
