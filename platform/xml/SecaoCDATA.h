#pragma once
// The markers that open and close a CDATA section, whose text holds no markup: one spelling
// for every unit that finds, writes or mends a section.
#include <optional>
#include <string>
#include <string_view>

namespace zori {

inline constexpr std::string_view kInicioCDATA = "<![CDATA[";
inline constexpr std::string_view kFimCDATA = "]]>";

// The text without the markers of its first CDATA section (the closing one may be missing),
// everything else as it was; nothing when no section opens in it.
inline std::optional<std::string> SemMarcadoresCDATA(std::string_view texto) {
    const std::size_t inicio = texto.find(kInicioCDATA);
    if (inicio == std::string_view::npos) return std::nullopt;
    std::string saida(texto);
    saida.erase(inicio, kInicioCDATA.size());
    const std::size_t fim = saida.find(kFimCDATA);
    if (fim != std::string::npos) saida.erase(fim, kFimCDATA.size());
    return saida;
}

}  // namespace zori
