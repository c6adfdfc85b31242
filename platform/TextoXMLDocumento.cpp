/*
 * Tells by plain text search, without parsing, whether an XML text declares UTF-8, and reads,
 * strips or prepends its declaration. Both converters branch on XmlEhUTF8 and strip through
 * RemoverDeclaracaoXML. They touch only what stands at the front of the text; the bytes of the
 * body are not transcoded.
 */
#include "platform/TextoXMLDocumento.h"

#include "platform/Charset.h"
#include "platform/StrUtils.h"

#include <algorithm>

namespace zori {

bool XmlEhUTF8(std::string_view XML) {
    const std::string inicio = LowerCase(Utf8Left(XML, 50));
    const std::size_t encoding = inicio.find("encoding");
    if (encoding == std::string::npos) return false;
    const std::size_t utf8 = inicio.find("utf-8");
    // In kDeclaracaoUTF8 "encoding" starts at index 20 and "utf-8" at 30, so it passes; a "utf-8"
    // standing before "encoding" does not count.
    return utf8 != std::string::npos && utf8 > encoding;
}

std::string ObterDeclaracaoXML(std::string_view XML) {
    const std::size_t inicio = XML.find("<?");
    if (inicio == std::string_view::npos) return {};
    const std::size_t fim = XML.find("?>", inicio);
    if (fim == std::string_view::npos) return {};
    return std::string(XML.substr(inicio, fim + 2 - inicio));
}

std::string RemoverDeclaracaoXML(std::string_view XML) {
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    std::string_view resto = XML;
    if (resto.starts_with(kBom)) resto.remove_prefix(kBom.size());
    // A text of blanks alone makes the search return npos; min turns that into the full length,
    // since remove_prefix past the end is undefined.
    resto.remove_prefix(std::min(resto.size(), resto.find_first_not_of(" \t\r\n")));
    if (!StartsText("<?xml", resto)) return std::string(XML);
    const std::size_t fim = resto.find("?>");
    if (fim == std::string_view::npos) return std::string(XML);
    return std::string(resto.substr(fim + 2));
}

std::string ConverteXMLtoUTF8(std::string_view AXML) {
    if (XmlEhUTF8(AXML)) return std::string(AXML);
    // Trimmed here because RemoverDeclaracaoXML hands back a text without a declaration whole,
    // leading blanks included.
    return std::string(kDeclaracaoUTF8) + RemoverDeclaracaoXML(TrimLeft(AXML));
}

std::string ConverteXMLtoNativeString(std::string_view AXML) {
    if (!XmlEhUTF8(AXML)) return std::string(AXML);
    return RemoverDeclaracaoXML(TrimLeft(AXML));
}

std::string InserirDeclaracaoXMLSeNecessario(std::string_view AXML) {
    if (TrimLeft(AXML).starts_with("<?xml")) return std::string(AXML);
    return std::string(kDeclaracaoUTF8) + std::string(AXML);
}

}  // namespace zori
