#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it when
// the owner goes out of scope.
#include <filesystem>

namespace quiravel::test {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace quiravel::test
