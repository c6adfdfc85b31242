/*
 * Cuts the content of a named element out of a SOAP reply by scanning its text, without parsing it
 * as XML. SepararResultado tries the names in the caller's order against a lower-case copy, and
 * cuts the range found out of the original, so the result keeps its case. ResultadoParaLeitura
 * decodes a result that arrives as escaped text or CDATA.
 */
#include "webservices/RespostaSoap.h"

#include "collection/Leitor.h"
#include "platform/StrUtils.h"

namespace zori {
namespace {

constexpr auto npos = std::string_view::npos;

bool FimDeNome(char c) { return c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Where the start tag at `inicio` ends ('>'), skipping quoted attribute values.
std::size_t FimDaMarca(std::string_view texto, std::size_t inicio) {
    // Holds the quote that opened the current attribute value, or '\0' outside one. From index 2
    // of <a b="x>y">, the '>' at 7 is passed over and 10 is returned.
    char aspas = '\0';
    for (std::size_t i = inicio; i < texto.size(); ++i) {
        const char c = texto[i];
        if (aspas != '\0') {
            if (c == aspas) aspas = '\0';
        } else if (c == '"' || c == '\'') {
            aspas = c;
        } else if (c == '>') {
            return i;
        }
    }
    return npos;
}

// The content of the first element named `nome` (lower case) in `minusculo`, the reply in
// lower case, as a range of the original reply.
bool Localizar(std::string_view minusculo, std::string_view nome, std::size_t& inicio, std::size_t& tamanho) {
    for (std::size_t menor = minusculo.find('<'); menor != npos; menor = minusculo.find('<', menor + 1)) {
        std::size_t fimNome = menor + 1;
        while (fimNome < minusculo.size() && !FimDeNome(minusculo[fimNome])) ++fimNome;
        // A closing tag gives an empty name here, because its '/' ends the name at once.
        const std::string_view qualificado = minusculo.substr(menor + 1, fimNome - menor - 1);
        const auto doisPontos = qualificado.find(':');
        const std::string_view local = doisPontos == npos ? qualificado : qualificado.substr(doisPontos + 1);
        if (local != nome) continue;
        const std::size_t fimMarca = FimDaMarca(minusculo, fimNome);
        if (fimMarca == npos) return false;
        if (minusculo[fimMarca - 1] == '/') {  // <nfeResultMsg/>
            inicio = fimMarca + 1;
            tamanho = 0;
            return true;
        }
        const std::string fecho = "</" + std::string(qualificado);
        for (std::size_t f = minusculo.find(fecho, fimMarca); f != npos; f = minusculo.find(fecho, f + 1)) {
            std::size_t depois = f + fecho.size();
            while (depois < minusculo.size() && (minusculo[depois] == ' ' || minusculo[depois] == '\t')) ++depois;
            // Rejects a longer name with the same beginning: "</ret" also matches in "</retorno>",
            // where 'o' follows. In "<r>ab</r>" the start is 3, f is 5 and the length 2.
            if (depois < minusculo.size() && minusculo[depois] == '>') {
                inicio = fimMarca + 1;
                tamanho = f - inicio;
                return true;
            }
        }
    }
    return false;
}

}  // namespace

std::string SepararResultado(std::string_view RetornoWS, std::initializer_list<std::string_view> Elementos) {
    // Positions found in this copy index the original reply, so lowering the case must not change
    // its byte length.
    const std::string minusculo = LowerCase(RetornoWS);
    for (std::string_view elemento : Elementos) {
        std::size_t inicio = 0, tamanho = 0;
        if (Localizar(minusculo, LowerCase(elemento), inicio, tamanho))
            return std::string(RetornoWS.substr(inicio, tamanho));
    }
    return {};
}

std::string ResultadoParaLeitura(std::string_view RetWS) {
    const std::string resultado = Trim(RetWS);
    if (resultado.starts_with("&lt;") || resultado.starts_with("<![CDATA[")) return DecodificarTextoXML(resultado);
    return resultado;
}

}  // namespace zori
