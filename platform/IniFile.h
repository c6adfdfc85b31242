#pragma once
// INI text held in memory: sections and keys compared without regard to ASCII case, values
// kept as UTF-8. TIniFile reads a file once when constructed; a missing or unreadable file
// is simply empty, so every read gives its default. Finding a section or a key takes
// constant time, so reading a file is linear in its size however many keys a section has.
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zori {

class TMemIniFile {
public:
    TMemIniFile() = default;
    // Parses INI text: "[Section]" lines, "Key=Value" lines, ";" and "#" comment lines.
    // Text that is not valid UTF-8 is taken as Windows-1252 (INI files written by Windows tools).
    explicit TMemIniFile(std::string_view text);

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback) const;
    int ReadInteger(std::string_view section, std::string_view key, int fallback) const;
    // True for a non-zero integer or "true", false for "0" or "false" (any case);
    // anything else gives the default.
    bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;
    std::vector<std::string> ReadSections() const;
    std::vector<std::string> ReadSection(std::string_view section) const;  // its key names

    void WriteString(std::string_view section, std::string_view key, std::string_view value);

private:
    // Names in file order, each list with an index by the lower-case name.
    using Index = std::unordered_map<std::string, std::size_t>;
    struct Entry {
        std::string key, value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
        Index byKey;
    };
    const Section* FindSection(std::string_view name) const;
    Section& SectionFor(std::string_view name);
    const Entry* FindEntry(std::string_view section, std::string_view key) const;
    std::vector<Section> sections_;
    Index byName_;
};

class TIniFile : public TMemIniFile {
public:
    explicit TIniFile(const std::filesystem::path& fileName);
    const std::filesystem::path& FileName() const { return fileName_; }

private:
    std::filesystem::path fileName_;
};

}  // namespace zori
