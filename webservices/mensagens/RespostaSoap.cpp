#include "webservices/mensagens/RespostaSoap.h"

#include "collection/Leitor.h"
#include "platform/StrUtils.h"
#include "platform/xml/SecaoCDATA.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace zori {
namespace {

constexpr auto npos = std::string_view::npos;

// A name ends at markup or a blank; a "<" ends it too, as no name holds one.
bool FimDeNome(char c) { return c == '>' || c == '/' || c == '<' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Where the start tag at `inicio` ends ('>'), skipping quoted attribute values; npos when a
// "<" comes first (no start tag holds one) or the text ends.
std::size_t FimDaMarca(std::string_view texto, std::size_t inicio) {
    char aspas = '\0';
    for (std::size_t i = inicio; i < texto.size(); ++i) {
        const char c = texto[i];
        if (c == '<') return npos;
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

// The name of the tag whose first name character is at `inicio`, with and without its
// prefix, and where it ends.
struct TNomeMarca {
    std::string_view qualificado;
    std::string_view local;
    std::size_t fim = 0;
};

TNomeMarca LerNome(std::string_view texto, std::size_t inicio) {
    std::size_t fim = std::min(inicio, texto.size());
    while (fim < texto.size() && !FimDeNome(texto[fim])) ++fim;
    TNomeMarca nome;
    nome.qualificado = texto.substr(std::min(inicio, fim), fim - std::min(inicio, fim));
    const auto doisPontos = nome.qualificado.find(':');
    nome.local = doisPontos == npos ? nome.qualificado : nome.qualificado.substr(doisPontos + 1);
    nome.fim = fim;
    return nome;
}

// Where each closing tag "</[prefix:]nome>" (blanks allowed before ">") starts, by its
// qualified name, in text order: found in one pass, so that every start tag then finds its
// closing tag without searching the text again.
std::unordered_map<std::string_view, std::vector<std::size_t>> Fechamentos(std::string_view minusculo,
                                                                           std::string_view nome) {
    std::unordered_map<std::string_view, std::vector<std::size_t>> fechos;
    for (std::size_t menor = minusculo.find("</"); menor != npos; menor = minusculo.find("</", menor + 1)) {
        const TNomeMarca marca = LerNome(minusculo, menor + 2);
        if (marca.local != nome) continue;
        std::size_t depois = marca.fim;
        while (depois < minusculo.size() && (minusculo[depois] == ' ' || minusculo[depois] == '\t')) ++depois;
        if (depois < minusculo.size() && minusculo[depois] == '>') fechos[marca.qualificado].push_back(menor);
    }
    return fechos;
}

// The content of the first element named `nome` (lower case) in `minusculo`, the reply in
// lower case, as a range of the original reply. Linear in the reply whatever it holds.
bool Localizar(std::string_view minusculo, std::string_view nome, std::size_t& inicio, std::size_t& tamanho) {
    const auto fechos = Fechamentos(minusculo, nome);
    for (std::size_t menor = minusculo.find('<'); menor != npos; menor = minusculo.find('<', menor + 1)) {
        const TNomeMarca marca = LerNome(minusculo, menor + 1);
        if (marca.local != nome) continue;
        const std::size_t fimMarca = FimDaMarca(minusculo, marca.fim);
        if (fimMarca == npos) continue;
        if (minusculo[fimMarca - 1] == '/') {  // <nfeResultMsg/>
            inicio = fimMarca + 1;
            tamanho = 0;
            return true;
        }
        const auto proprios = fechos.find(marca.qualificado);
        if (proprios == fechos.end()) continue;
        const auto fecho = std::lower_bound(proprios->second.begin(), proprios->second.end(), fimMarca);
        if (fecho == proprios->second.end()) continue;
        inicio = fimMarca + 1;
        tamanho = *fecho - inicio;
        return true;
    }
    return false;
}

}  // namespace

std::string SepararResultado(std::string_view RetornoWS, std::initializer_list<std::string_view> Elementos) {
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
    if (resultado.starts_with("&lt;") || resultado.starts_with(kInicioCDATA)) return DecodificarTextoXML(resultado);
    return resultado;
}

}  // namespace zori
