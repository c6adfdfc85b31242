/*
 * Makes text fit to be placed in XML, either by escaping it or by carrying it in CDATA sections.
 * EscaparConteudoXML chooses between the two by looking at the text, and it keeps the sections
 * that SecoesCDATA builds.
 */
#include "model/EscaparXML.h"

#include "platform/xml/SecaoCDATA.h"

namespace zori::auxiliar {
namespace {

bool ProibidoEmXML(char c) {
    // Where char is signed, the bytes of accented UTF-8 letters are negative; without the cast
    // they would compare below 0x20 and be blanked.
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 && c != '\t' && c != '\n' && c != '\r';
}

bool SoSecoesCDATA(std::string_view texto) {
    if (texto.size() < kInicioCDATA.size() + kFimCDATA.size() || !texto.starts_with(kInicioCDATA) ||
        !texto.ends_with(kFimCDATA))
        return false;
    const std::string_view interior = texto.substr(kInicioCDATA.size(), texto.size() - kInicioCDATA.size());
    for (std::size_t p = interior.find(kFimCDATA); p != std::string_view::npos; p = interior.find(kFimCDATA, p + 1)) {
        const std::size_t depois = p + kFimCDATA.size();
        if (depois == interior.size()) return true;  // the closing "]]>" of the last section
        // Text between sections would go out unescaped, so "<![CDATA[a]]>b<![CDATA[c]]>" is
        // refused at "b" although its two ends look right.
        if (!interior.substr(depois).starts_with(kInicioCDATA)) return false;
    }
    return false;
}

}  // namespace

std::string EscaparTextoXML(std::string_view texto) {
    std::string escapado;
    escapado.reserve(texto.size());
    for (const char c : texto) {
        switch (c) {
            case '&': escapado += "&amp;"; break;
            case '<': escapado += "&lt;"; break;
            case '>': escapado += "&gt;"; break;
            case '"': escapado += "&quot;"; break;
            case '\'': escapado += "&#39;"; break;
            default: escapado += ProibidoEmXML(c) ? ' ' : c; break;
        }
    }
    return escapado;
}

std::string EscaparConteudoXML(std::string_view texto) {
    if (!SoSecoesCDATA(texto)) return EscaparTextoXML(texto);
    std::string secoes(texto);
    // Entities are not decoded inside CDATA, so forbidden characters can only be replaced here,
    // not escaped.
    for (char& c : secoes)
        if (ProibidoEmXML(c)) c = ' ';
    return secoes;
}

std::string SecoesCDATA(std::string_view texto) {
    std::string secoes(kInicioCDATA);
    // "a]]>b" becomes "<![CDATA[a]]]]><![CDATA[>b]]>": the first pass copies "a]]" and moves i to
    // 3, the second finds no further end and copies ">b". An empty text gives one empty section.
    for (std::size_t i = 0;;) {
        const std::size_t fim = texto.find(kFimCDATA, i);
        if (fim == std::string_view::npos) {
            secoes.append(texto.substr(i));
            break;
        }
        // "]]" closes this section, ">" opens the next.
        secoes.append(texto.substr(i, fim + 2 - i)).append(kFimCDATA).append(kInicioCDATA);
        i = fim + 2;
    }
    return secoes.append(kFimCDATA);
}

}  // namespace zori::auxiliar
