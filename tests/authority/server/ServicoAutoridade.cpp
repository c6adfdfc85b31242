/*
 * Turns the text forms of some settings into fields of the configuration, and settles the reason
 * text and the state an answer carries. Each setter checks its whole text before it writes, and
 * throws std::invalid_argument on a bad one, so a refused text leaves the configuration as it was.
 * An accepted list replaces the earlier setting instead of adding to it.
 */
#include "tests/authority/server/ServicoAutoridade.h"

#include "tests/authority/server/Chave.h"
#include "tests/authority/server/Codigos.h"
#include "tests/authority/server/Estados.h"
#include "tests/authority/server/Xml.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace zori::autoridade {
namespace {

// The layouts' reason texts hold at most 255 characters (not bytes).
constexpr std::size_t kCaracteresDoMotivo = 255;

// The name an optional rule is switched on by, and its switch in the configuration.
struct TRegraOpcional {
    std::string_view nome;
    // A pointer to member, so that one table can both look a switch up by name and copy it between
    // configurations.
    bool TConfiguracao::*ligada;
};

// DefinirRegrasOpcionais works from this table alone: a new optional rule needs a row here to be
// accepted by name and copied.
constexpr TRegraOpcional kRegrasOpcionais[] = {
    {"587", &TConfiguracao::namespaceUnico},
    {"588", &TConfiguracao::semCaracteresDeEdicao},
    {"560", &TConfiguracao::loteDeUmEmitente},
    {"substituicao", &TConfiguracao::substitutaConferida},
    {"inutilizacao900", &TConfiguracao::inutilizacaoSemSerie900},
};

}  // namespace

void DefinirCsc(TConfiguracao& configuracao, const std::string& idECodigo) {
    // An empty text is valid and removes the code, clearing the identifier along with it.
    if (idECodigo.empty()) {
        configuracao.idCsc = 0;
        configuracao.csc.clear();
        return;
    }
    const std::size_t doisPontos = idECodigo.find(':');
    const std::string id = idECodigo.substr(0, doisPontos);
    // Without a colon the identifier would be the whole text, so that case is refused first. At
    // most six digits means stoi cannot overflow.
    if (doisPontos == std::string::npos || id.empty() || id.size() > 6 || !SoDigitos(id, id.size()) ||
        doisPontos + 1 == idECodigo.size())
        throw std::invalid_argument("CSC esperado como ID:CODIGO: " + idECodigo);
    configuracao.idCsc = std::stoi(id);
    // Only the first colon separates: "000001:AB:C" gives identifier 1 and code "AB:C".
    configuracao.csc = idECodigo.substr(doisPontos + 1);
}

void DefinirCadastro(TConfiguracao& configuracao, const std::string& lista) {
    std::vector<std::string> cadastro;
    // When no comma is left, the end is the text's size and the next start lies past it, which
    // ends the loop. One trailing comma is therefore accepted, while an empty item between two
    // commas fails the digit check. An empty list gives an empty register.
    for (std::size_t inicio = 0; inicio < lista.size();) {
        std::size_t fim = lista.find(',', inicio);
        if (fim == std::string::npos) fim = lista.size();
        const std::string numero = lista.substr(inicio, fim - inicio);
        if (!SoDigitos(numero, 14) && !SoDigitos(numero, 11))
            throw std::invalid_argument("CNPJ ou CPF inválido no cadastro: " + numero);
        cadastro.push_back(numero);
        inicio = fim + 1;
    }
    configuracao.cadastro = std::move(cadastro);
}

void DefinirRegrasOpcionais(TConfiguracao& configuracao, const std::string& lista) {
    // Starts from the default configuration, so a rule the list does not name goes back to its
    // default, whatever it was before.
    TConfiguracao ligadas;
    for (std::size_t inicio = 0; inicio < lista.size();) {
        std::size_t fim = lista.find(',', inicio);
        if (fim == std::string::npos) fim = lista.size();
        const std::string nome = lista.substr(inicio, fim - inicio);
        const auto regra = std::find_if(std::begin(kRegrasOpcionais), std::end(kRegrasOpcionais),
                                        [&](const TRegraOpcional& r) { return r.nome == nome; });
        if (regra == std::end(kRegrasOpcionais)) throw std::invalid_argument("regra opcional desconhecida: " + nome);
        ligadas.*(regra->ligada) = true;
        inicio = fim + 1;
    }
    // Only the switches in the table are copied; the other settings of the configuration stay
    // untouched.
    for (const TRegraOpcional& regra : kRegrasOpcionais) configuracao.*(regra.ligada) = ligadas.*(regra.ligada);
}

std::string Motivo(int cStat, const std::string& xMotivo) {
    // The standard text stands in for an empty reason, and both pass through the same length
    // limit.
    return TextoXmlValido(xMotivo.empty() ? MotivoPadrao(cStat) : xMotivo, kCaracteresDoMotivo);
}

int EstadoDoPedido(const TRecursos& recursos, const std::string& codigo) {
    // The digit check comes first because stoi throws on text that is not a number. Malformed and
    // unknown codes alike fall back on the configured state.
    if (!SoDigitos(codigo, 2) || EstadoDoCodigo(std::stoi(codigo)) == nullptr) return recursos.configuracao.cUF;
    return std::stoi(codigo);
}

}  // namespace zori::autoridade
