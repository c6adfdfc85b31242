/*
 * Cuts one element out of an XML document by searching the text, without parsing it. ObterDFeXML
 * first looks for the group with its own xmlns and copies it as it stands; failing that,
 * ConteudoDoGrupo finds it by tag name through AcharTag and the element is rebuilt around its
 * content. The tag-name searches run on a lower-cased copy while the result is cut from the
 * original, so both must have the same length.
 */
#include "component/utilitarios/XmlDFe.h"

#include "model/EscaparXML.h"
#include "platform/StrUtils.h"
#include "platform/TextoXMLDocumento.h"

namespace zori::dfeutil {
namespace {

// Keeps a name from matching a longer one that starts with it, such as "det" in "detPag".
bool FimDeNome(char c) { return c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Position just after "<" [prefix ":"] name, for a tag (opening when `fechamento` is
// false) whose name matches without regard to case; npos when there is none from `de` on.
std::size_t AcharTag(const std::string& minusculo, const std::string& nome, bool fechamento, std::size_t de) {
    const std::string abertura = fechamento ? "</" : "<";
    for (std::size_t pos = minusculo.find(abertura, de); pos != std::string::npos;
         pos = minusculo.find(abertura, pos + 1)) {
        std::size_t nomeInicio = pos + abertura.size();
        const std::size_t fimNome = minusculo.find_first_of(">/ \t\r\n", nomeInicio);
        const std::size_t doisPontos = minusculo.find(':', nomeInicio);
        // A colon marks a prefix only before the name ends; one in a later attribute, as in
        // xmlns:ds, lies past fimNome.
        if (doisPontos != std::string::npos && doisPontos < fimNome) nomeInicio = doisPontos + 1;
        const std::size_t depois = nomeInicio + nome.size();
        if (minusculo.compare(nomeInicio, nome.size(), nome) == 0 && depois < minusculo.size() &&
            FimDeNome(minusculo[depois]))
            return depois;
    }
    return std::string::npos;
}

// The content of the first `grupo` element (tags excluded), found by tag name.
std::string ConteudoDoGrupo(std::string_view xml, std::string_view grupo) {
    const std::string minusculo = LowerCase(xml);
    const std::string nome = LowerCase(grupo);
    const std::size_t aposNome = AcharTag(minusculo, nome, false, 0);
    if (aposNome == std::string::npos) return {};
    const std::size_t fimAbertura = minusculo.find('>', aposNome);
    // A self-closing element has no content, so it gives the same empty result as an absent one.
    if (fimAbertura == std::string::npos || minusculo[fimAbertura - 1] == '/') return {};
    const std::size_t fechamento = AcharTag(minusculo, nome, true, fimAbertura);
    if (fechamento == std::string::npos) return {};
    // AcharTag returns the position after the name, and a prefix may stand before it, so the start
    // of the closing tag is searched backwards.
    const std::size_t inicioFechamento = minusculo.rfind("</", fechamento);
    return std::string(xml.substr(fimAbertura + 1, inicioFechamento - fimAbertura - 1));
}

}  // namespace

bool XmlEstaAssinado(std::string_view aXML) { return ContainsText(aXML, "<signature"); }

std::string ObterDFeXML(std::string_view aXML, std::string_view grupo, std::string_view nameSpace) {
    const std::string abertura = "<" + std::string(grupo) + " xmlns";
    const std::string fechamento = "</" + std::string(grupo) + ">";
    std::string resultado;

    const std::size_t inicio = aXML.find(abertura);
    const std::size_t fim = inicio == std::string_view::npos ? inicio : aXML.find(fechamento, inicio);
    if (fim != std::string_view::npos) {
        resultado = std::string(aXML.substr(inicio, fim + fechamento.size() - inicio));
    } else {
        // Only the content is carried over; the original opening tag, with its prefix and
        // attributes, is replaced.
        const std::string conteudo = ConteudoDoGrupo(aXML, grupo);
        if (!conteudo.empty())
            resultado = "<" + std::string(grupo) + " xmlns=\"" + auxiliar::EscaparTextoXML(nameSpace) + "\">" +
                        conteudo + fechamento;
    }
    return resultado.empty() ? resultado : ObterDeclaracaoXML(aXML) + resultado;
}

}  // namespace zori::dfeutil
