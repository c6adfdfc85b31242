#pragma once
// Base64 on one line and gzip, as the authority's compressed messages and documents use
// them.
#include <optional>
#include <string>
#include <string_view>

namespace zori::autoridade {

std::string Base64(std::string_view bytes);
// Blanks and line breaks are skipped; nullopt for anything that is not Base64.
std::optional<std::string> DeBase64(std::string_view texto);

std::string Gzip(std::string_view bytes);
// nullopt for data that is not a complete gzip stream.
std::optional<std::string> DeGzip(std::string_view bytes);

}  // namespace zori::autoridade
