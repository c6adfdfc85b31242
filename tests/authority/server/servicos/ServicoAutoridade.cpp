/*
 * Turns option texts into fields of the configuration, and gives the services the reason text and
 * the state code they answer with. Each setter checks its whole text before it assigns, so one
 * that throws std::invalid_argument leaves the configuration as it was. The two list setters
 * replace what was set before rather than add to it. The services read the result through
 * TRecursos, which holds the configuration as const.
 */
#include "tests/authority/server/servicos/ServicoAutoridade.h"

#include "tests/authority/server/estado/Chave.h"
#include "tests/authority/server/estado/Codigos.h"
#include "tests/authority/server/estado/Estados.h"
#include "tests/authority/server/regras/RegrasNFe.h"
#include "tests/authority/server/xml/Xml.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace zori::autoridade {
namespace {

// The layouts' reason texts hold at most 255 characters (not bytes).
constexpr std::size_t kCaracteresDoMotivo = 255;

// The optional checks of the services themselves, besides those of a document's content: a
// batch of one emitter (C02-20), and the checks and answers whose code or condition the manual
// does not settle.
constexpr std::string_view kOpcionaisDosServicos[] = {"C02-20", "substituicao", "inutilizacao900", "situacao155"};

}  // namespace

void DefinirCsc(TConfiguracao& configuracao, const std::string& idECodigo) {
    if (idECodigo.empty()) {
        configuracao.idCsc = 0;
        configuracao.csc.clear();
        return;
    }
    const std::size_t doisPontos = idECodigo.find(':');
    const std::string id = idECodigo.substr(0, doisPontos);
    // The missing colon is tested first, since id is then the whole text. At most six digits keep
    // std::stoi within range. Only the first colon splits: "000001:A:B" gives id 1 and code "A:B".
    if (doisPontos == std::string::npos || id.empty() || id.size() > 6 || !SoDigitos(id, id.size()) ||
        doisPontos + 1 == idECodigo.size())
        throw std::invalid_argument("CSC esperado como ID:CODIGO: " + idECodigo);
    configuracao.idCsc = std::stoi(id);
    configuracao.csc = idECodigo.substr(doisPontos + 1);
}

void DefinirCadastro(TConfiguracao& configuracao, const std::string& lista) {
    std::vector<TInscrito> cadastro;
    // The last item ends at the text's size, so inicio passes it and the loop stops; a comma at
    // the very end adds no empty item.
    for (std::size_t inicio = 0; inicio < lista.size();) {
        std::size_t fim = lista.find(',', inicio);
        if (fim == std::string::npos) fim = lista.size();
        const std::string item = lista.substr(inicio, fim - inicio);
        const std::size_t doisPontos = item.find(':');
        // Without a colon doisPontos is npos, so substr takes the whole item and the IE stays
        // empty.
        TInscrito inscrito{item.substr(0, doisPontos), {}};
        if (!SoDigitos(inscrito.numero, 14) && !SoDigitos(inscrito.numero, 11))
            throw std::invalid_argument("CNPJ ou CPF inválido no cadastro: " + inscrito.numero);
        if (doisPontos != std::string::npos) {
            inscrito.ie = item.substr(doisPontos + 1);
            // A colon promises an IE: an item that ends at its colon is refused here, not read as
            // one without IE.
            if (inscrito.ie.size() < 2 || inscrito.ie.size() > 14 || !SoDigitos(inscrito.ie, inscrito.ie.size()))
                throw std::invalid_argument("IE inválida no cadastro: " + item);
        }
        cadastro.push_back(std::move(inscrito));
        inicio = fim + 1;
    }
    configuracao.cadastro = std::move(cadastro);
}

void DefinirContingenciaAtrasada(TConfiguracao& configuracao, const std::string& escolha) {
    if (escolha != "aceita" && escolha != "recusada")
        throw std::invalid_argument("contingência atrasada esperada como aceita ou recusada: " + escolha);
    configuracao.aceitaContingenciaAtrasada = escolha == "aceita";
}

std::vector<std::string_view> NomesDasRegrasOpcionais() {
    // DefinirRegrasOpcionais accepts just these names, so a new check of the services must enter
    // kOpcionaisDosServicos before it can be switched on.
    std::vector<std::string_view> nomes = RegrasOpcionaisDoDocumento();
    nomes.insert(nomes.end(), std::begin(kOpcionaisDosServicos), std::end(kOpcionaisDosServicos));
    return nomes;
}

void DefinirRegrasOpcionais(TConfiguracao& configuracao, const std::string& lista) {
    const std::vector<std::string_view> conhecidas = NomesDasRegrasOpcionais();
    // A name given twice counts once.
    std::set<std::string, std::less<>> ligadas;
    for (std::size_t inicio = 0; inicio < lista.size();) {
        std::size_t fim = lista.find(',', inicio);
        if (fim == std::string::npos) fim = lista.size();
        const std::string nome = lista.substr(inicio, fim - inicio);
        if (std::find(conhecidas.begin(), conhecidas.end(), nome) == conhecidas.end())
            throw std::invalid_argument("regra opcional desconhecida: " + nome);
        ligadas.insert(nome);
        inicio = fim + 1;
    }
    configuracao.regrasLigadas = std::move(ligadas);
}

std::string Motivo(int cStat, const std::string& xMotivo) {
    // A given reason passes through the same cut as the standard one, so a long message cannot
    // break the layout.
    return TextoXmlValido(xMotivo.empty() ? MotivoPadrao(cStat) : xMotivo, kCaracteresDoMotivo);
}

int EstadoDoPedido(const TRecursos& recursos, const std::string& codigo) {
    // The digits are checked before std::stoi, which would throw on a text such as "AB";
    // short-circuiting keeps that order. A code that names no known state falls back to the
    // configured one.
    if (!SoDigitos(codigo, 2) || EstadoDoCodigo(std::stoi(codigo)) == nullptr) return recursos.configuracao.cUF;
    return std::stoi(codigo);
}

}  // namespace zori::autoridade
