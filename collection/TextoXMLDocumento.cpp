/*
 * Adds, replaces or strips the XML declaration of a text, and returns a plain copy when there is
 * nothing to change.
 */
#include "collection/TextoXMLDocumento.h"

#include "platform/StrUtils.h"
#include "security/DFeSSLXmlSignClass.h"

namespace zori {

std::string ConverteXMLtoUTF8(std::string_view AXML) {
    if (XmlEhUTF8(AXML)) return std::string(AXML);
    return std::string(kDeclaracaoUTF8) + RemoverDeclaracaoXML(TrimLeft(AXML));
}

std::string ConverteXMLtoNativeString(std::string_view AXML) {
    if (!XmlEhUTF8(AXML)) return std::string(AXML);
    return RemoverDeclaracaoXML(TrimLeft(AXML));
}

std::string InserirDeclaracaoXMLSeNecessario(std::string_view AXML) {
    // Leading blanks are skipped only for this test; the returned text keeps them.
    if (TrimLeft(AXML).starts_with("<?xml")) return std::string(AXML);
    return std::string(kDeclaracaoUTF8) + std::string(AXML);
}

}  // namespace zori
