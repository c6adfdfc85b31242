/*
 * Parses INI text into sections and entries kept in vectors, which hold the file order, with hash
 * maps from lower-case name to vector position for lookup. The parser fills them through
 * SectionFor and WriteString, the same path later writes take, so duplicates are treated alike in
 * both. Reads go through FindEntry and fall back to the caller's default when it finds nothing.
 * Writes change memory only.
 */
#include "platform/IniFile.h"

#include <algorithm>

#include "platform/FileReading.h"
#include "platform/StrUtils.h"
#include "platform/TextFile.h"

namespace zori {

TMemIniFile::TMemIniFile(std::string_view bytes) {
    const std::string text = TextFileToUtf8(bytes);
    const std::string_view all(text);
    // Keys that come before the first header are stored under the empty section name.
    std::string current;
    // Line by line in place: a large file is not copied line by line first.
    for (std::size_t start = 0; start <= all.size();) {
        const std::size_t end = std::min(all.find('\n', start), all.size());
        const std::string_view line = TrimView(all.substr(start, end - start));
        // When no newline is left, end is the text's size, so this steps past it and ends the
        // loop.
        start = end + 1;
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        // A lone "[" fails this test, so the line has at least two characters and size() - 2
        // cannot wrap around.
        if (line.front() == '[' && line.back() == ']') {
            current = Trim(line.substr(1, line.size() - 2));
            // Registers the section even if no key follows, so that SectionExists finds it; a
            // repeated header continues the earlier section.
            SectionFor(current);
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        WriteString(current, TrimView(line.substr(0, equals)), TrimView(line.substr(equals + 1)));
    }
}

const TMemIniFile::Section* TMemIniFile::FindSection(std::string_view name) const {
    const auto found = byName_.find(LowerCase(name));
    return found == byName_.end() ? nullptr : &sections_[found->second];
}

TMemIniFile::Section& TMemIniFile::SectionFor(std::string_view name) {
    // The position offered is the one push_back fills next, so map and vector must grow together.
    // Positions stay valid when the vector reallocates; the returned reference does not survive
    // adding another section.
    const auto [found, added] = byName_.try_emplace(LowerCase(name), sections_.size());
    if (added) sections_.push_back({std::string(name), {}, {}});
    return sections_[found->second];
}

const TMemIniFile::Entry* TMemIniFile::FindEntry(std::string_view section, std::string_view key) const {
    const Section* found = FindSection(section);
    if (!found) return nullptr;
    const auto entry = found->byKey.find(LowerCase(key));
    return entry == found->byKey.end() ? nullptr : &found->entries[entry->second];
}

// Writing an existing key replaces its value but keeps its place and first spelling: after
// "Port=1" and "PORT=2", the list holds "Port" with "2".
void TMemIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    Section& target = SectionFor(section);
    const auto [found, added] = target.byKey.try_emplace(LowerCase(key), target.entries.size());
    if (added)
        target.entries.push_back({std::string(key), std::string(value)});
    else
        target.entries[found->second].value = value;
}

bool TMemIniFile::SectionExists(std::string_view section) const { return FindSection(section) != nullptr; }

bool TMemIniFile::ValueExists(std::string_view section, std::string_view key) const {
    return FindEntry(section, key) != nullptr;
}

std::string TMemIniFile::ReadString(std::string_view section, std::string_view key, std::string_view fallback) const {
    const Entry* entry = FindEntry(section, key);
    return entry ? entry->value : std::string(fallback);
}

int TMemIniFile::ReadInteger(std::string_view section, std::string_view key, int fallback) const {
    const Entry* entry = FindEntry(section, key);
    return entry ? StrToIntDef(entry->value, fallback) : fallback;
}

bool TMemIniFile::ReadBool(std::string_view section, std::string_view key, bool fallback) const {
    const Entry* entry = FindEntry(section, key);
    if (!entry) return fallback;
    if (SameText(entry->value, "true")) return true;
    if (SameText(entry->value, "false")) return false;
    // INT64_MIN serves as the mark for text that is not an integer, which leaves 0 free to mean
    // false.
    const std::int64_t number = StrToInt64Def(entry->value, INT64_MIN);
    if (number == INT64_MIN) return fallback;
    return number != 0;
}

std::vector<std::string> TMemIniFile::ReadSections() const {
    std::vector<std::string> names;
    for (const Section& section : sections_) names.push_back(section.name);
    return names;
}

// An unknown section and one without keys both give an empty list; SectionExists tells them apart.
std::vector<std::string> TMemIniFile::ReadSection(std::string_view section) const {
    std::vector<std::string> keys;
    if (const Section* found = FindSection(section))
        for (const Entry& entry : found->entries) keys.push_back(entry.key);
    return keys;
}

// The base class parses the file before fileName_ is set, so the read has to use the parameter.
TIniFile::TIniFile(const std::filesystem::path& fileName) : TMemIniFile(ReadFileBytes(fileName)), fileName_(fileName) {}

}  // namespace zori
