#include "model/FiltroTextoXML.h"

#include <array>
#include <charconv>

#include "model/EscaparXML.h"
#include "platform/Charset.h"
#include "platform/StrUtils.h"
#include "platform/TiraAcentos.h"
#include "platform/xml/SecaoCDATA.h"

namespace zori::auxiliar {
namespace {

bool QuebraDeLinha(unsigned char c) { return c == '\n' || c == '\r'; }

// Control characters that may not appear in XML 1.0 content, whatever their escaping.
bool ProibidoEmXML(unsigned char c) { return c < 0x20 && c != '\t' && !QuebraDeLinha(c); }

char SemAcento(unsigned char c) {
    if (c >= 0xC0) return SemAcentoWindows1252(c);
    if ((c >= 0x20 && c <= 0x7E) || QuebraDeLinha(c)) return static_cast<char>(c);
    return ' ';
}

// Only what Windows-1252 holds survives; the filter's own rules then apply byte by byte.
std::string CaracteresSobreviventes(std::string_view texto, bool retirarAcentos) {
    std::string bytes = Utf8ToWindows1252(texto);
    for (char& c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (retirarAcentos)
            c = SemAcento(u);
        else if (ProibidoEmXML(u))
            c = ' ';
    }
    return Windows1252ToUtf8(bytes);
}

std::string ColapsarEspacos(std::string_view texto) {
    std::string resultado;
    resultado.reserve(texto.size());
    for (char c : texto)
        if (c != ' ' || resultado.empty() || resultado.back() != ' ') resultado += c;
    return resultado;
}

std::string SubstituirQuebras(std::string_view texto, std::string_view quebraLinha) {
    std::string resultado = ReplaceAll(ReplaceAll(texto, "\r\n", "\n"), "\r", "\n");
    if (quebraLinha != "\n") resultado = ReplaceAll(resultado, "\n", quebraLinha);
    return resultado;
}

bool DigitoHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// "&#x" entity body: each pair of hex digits is one Windows-1252 byte.
std::string DecodificarHex(std::string_view hex) {
    for (char c : hex)
        if (!DigitoHex(c)) return std::string(hex);
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        unsigned valor = 0;
        std::from_chars(hex.data() + i, hex.data() + i + 2, valor, 16);
        bytes += static_cast<char>(valor);
    }
    return Windows1252ToUtf8(bytes);
}

// "&#" decimal body: a code point, when it is one XML may carry; otherwise nothing.
bool DecodificarDecimal(std::string_view decimal, std::string& saida) {
    if (decimal.empty() || decimal.size() > 7 || !IsAllDigits(decimal)) return false;
    unsigned long codigo = 0;
    std::from_chars(decimal.data(), decimal.data() + decimal.size(), codigo);
    const bool valido = codigo > 0 && codigo <= 0x10FFFF && !(codigo >= 0xD800 && codigo <= 0xDFFF);
    if (valido) AppendUtf8(saida, static_cast<char32_t>(codigo));
    return valido;
}

// Numeric character references, decoded in one pass so that decoded text is never
// decoded again.
std::string DecodificarReferenciasNumericas(std::string_view texto) {
    std::string resultado;
    resultado.reserve(texto.size());
    std::size_t posicao = 0;
    while (posicao < texto.size()) {
        const std::size_t inicio = texto.find("&#", posicao);
        if (inicio == std::string_view::npos) break;
        resultado.append(texto.substr(posicao, inicio - posicao));
        const std::size_t pontoVirgula = texto.find(';', inicio);
        if (texto.substr(inicio, 3) == "&#x") {
            // A hex reference runs to the next ";", or to the end of the text.
            const std::size_t fim = pontoVirgula == std::string_view::npos ? texto.size() : pontoVirgula;
            resultado += DecodificarHex(texto.substr(inicio + 3, fim - inicio - 3));
            posicao = fim == texto.size() ? fim : fim + 1;
        } else if (pontoVirgula != std::string_view::npos &&
                   DecodificarDecimal(texto.substr(inicio + 2, pontoVirgula - inicio - 2), resultado)) {
            posicao = pontoVirgula + 1;
        } else {
            resultado += "&#";
            posicao = inicio + 2;
        }
    }
    if (posicao < texto.size()) resultado.append(texto.substr(posicao));
    return resultado;
}

// A text the filter gives back as it is: printable ASCII with nothing to escape, no run of
// blanks and no blank at either end (most codes, numbers and names of a document).
bool JaFiltrado(std::string_view texto) {
    if (texto.empty() || texto.front() == ' ' || texto.back() == ' ') return false;
    char anterior = 0;
    for (const char c : texto) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u > 0x7E || c == '&' || c == '<' || c == '>' || c == '"' || c == '\'' ||
            (c == ' ' && anterior == ' '))
            return false;
        anterior = c;
    }
    return true;
}

}  // namespace

std::string FiltrarTextoXML(bool retirarEspacos, std::string_view aTexto, bool retirarAcentos,
                            bool substituirQuebrasLinha, std::string_view quebraLinha) {
    if (JaFiltrado(aTexto)) return std::string(aTexto);
    std::string texto = EscaparTextoXML(CaracteresSobreviventes(aTexto, retirarAcentos));
    if (retirarEspacos) texto = ColapsarEspacos(texto);
    if (substituirQuebrasLinha && !Trim(texto).empty()) texto = SubstituirQuebras(texto, quebraLinha);
    return Trim(texto);
}

std::string ReverterFiltroTextoXML(std::string_view aTexto) {
    if (const std::optional<std::string> semMarcadores = SemMarcadoresCDATA(aTexto)) return Trim(*semMarcadores);
    std::string texto(aTexto);
    texto = ReplaceAll(texto, "&amp;", "&");
    texto = ReplaceAll(texto, "&lt;", "<");
    texto = ReplaceAll(texto, "&gt;", ">");
    texto = ReplaceAll(texto, "&quot;", "\"");
    texto = ReplaceAll(texto, "&#39;", "'");
    return Trim(DecodificarReferenciasNumericas(texto));
}

}  // namespace zori::auxiliar
