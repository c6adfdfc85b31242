#pragma once
// Reads the enumerated values that an official schema allows for an element, straight from
// the installed schema folder, so the code tables are checked against the layout itself
// rather than against a copy typed into a test.
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace zori::teste {

// The official schema folder ($QUIRAVEL_SCHEMA_DIR, else the one configured at build time).
std::filesystem::path PastaSchemas();

// The union of the enumerations of every element named `elemento` in `arquivo` (a file of
// the schema folder) that lies inside an element named `dentroDe` (any element when empty).
// Named simple types are resolved through the file's includes. Throws std::runtime_error
// when the file cannot be read or no such element exists, so a renamed element cannot
// make a check pass silently.
std::set<std::string> EnumeracaoXsd(const std::string& arquivo, std::string_view elemento,
                                    std::string_view dentroDe = {});

}  // namespace zori::teste
