/*
 * Runs tables of rules over a document and answers with the first one broken, as its id, cStat and
 * message. The identification, the dates and the content each have an entry point, and all three
 * go through the same table walk, which passes over optional rules the configuration has not
 * switched on. The rest are helpers the rule tables share: amounts in whole cents, sums over the
 * items, and checks of CNPJ, CPF and municipality.
 */
#include "tests/authority/server/regras/RegrasNFe.h"

#include "tests/authority/server/estado/Chave.h"
#include "tests/authority/server/estado/Codigos.h"
#include "tests/authority/server/estado/Estados.h"
#include "tests/authority/server/estado/Identificadores.h"
#include "tests/authority/server/regras/RegrasDoDocumento.h"

#include <array>
#include <cmath>
#include <cstdlib>

namespace zori::autoridade {
namespace {

// The families of the document's content after its identification and its dates, in the
// order of the layout's groups: emitter, recipient, items, their taxes, totals, transport,
// billing, payment, the groups after it, the NFC-e's supplement.
std::array<std::span<const TRegra>, 7> FamiliasDoConteudo() {
    // The array's size is part of the return type: a family added here needs it raised, or the
    // code does not compile.
    return {RegrasDosParticipantes(),
            RegrasDosItens(),
            RegrasDosImpostosDosItens(),
            RegrasDosTotais(),
            RegrasDoTransporteEPagamento(),
            RegrasDosGruposFinais(),
            RegrasDoQrCode()};
}

// Table order matters: when several rules are broken, only the earliest is reported. A rule
// without its own xMotivo takes the standard message of its cStat.
TRegraQuebrada PrimeiraQuebrada(std::span<const TRegra> regras, const TDocumentoParaRegras& d, const TConfiguracao& c) {
    for (const TRegra& regra : regras) {
        if (regra.opcional && !c.Ligada(regra.id)) continue;
        if (regra.quebrada(d, c))
            return {regra.id, regra.cStat,
                    regra.xMotivo.empty() ? std::string(MotivoPadrao(regra.cStat)) : std::string(regra.xMotivo)};
    }
    // A cStat of 0 is how callers read that nothing was broken.
    return {};
}

}  // namespace

// Rounds instead of truncating, since 19.99 * 100 falls just under 1999 in binary and would lose a
// cent. Empty text counts as zero.
TCentavos Centavos(const std::string& texto) {
    return texto.empty() ? 0 : std::llround(std::strtod(texto.c_str(), nullptr) * 100);
}

TCentavos SomaDosItens(const TDocumentoParaRegras& d, std::string_view grupo, std::string_view campo) {
    TCentavos soma = 0;
    for (const xmlNode* det : Itens(d)) {
        const xmlNode* prod = Produto(det);
        const xmlNode* imposto = Impostos(det);
        // These two groups hold the field directly; the others hold it one level down, inside
        // their children.
        if (grupo == "prod" || grupo == "imposto") {
            soma += Centavos(TextoDoFilho(grupo == "prod" ? prod : imposto, campo));
            continue;
        }
        // Outside the ICMS itself, an item without an ICMS group adds nothing, so the PIS of a
        // service under ISSQN stays out of the sum.
        if (grupo != "ICMS" && Filho(imposto, "ICMS") == nullptr) continue;
        for (const xmlNode* tributo : Filhos(Filho(imposto, grupo))) soma += Centavos(TextoDoFilho(tributo, campo));
    }
    return soma;
}

// An absent field is not invalid here; a rule that requires it must test for that itself, as
// FabricanteSemCnpj does.
bool CnpjInvalido(const xmlNode* grupo, std::string_view campo) {
    return Filho(grupo, campo) != nullptr && !CnpjValido(TextoDoFilho(grupo, campo));
}

bool CpfInvalido(const xmlNode* grupo, std::string_view campo) {
    return Filho(grupo, campo) != nullptr && !CpfValido(TextoDoFilho(grupo, campo));
}

namespace {
constexpr std::string_view kExterior = "EX";
// Not the opposite of LugarNoExterior: both are false for a null place.
bool NoBrasil(const xmlNode* lugar) { return lugar != nullptr && TextoDoFilho(lugar, "UF") != kExterior; }
}  // namespace

bool LugarNoExterior(const xmlNode* lugar) { return lugar != nullptr && TextoDoFilho(lugar, "UF") == kExterior; }

bool MunicipioDoLugarInvalido(const xmlNode* lugar) {
    return NoBrasil(lugar) && !MunicipioValido(TextoDoFilho(lugar, "cMun"));
}

// A municipality's code starts with its state's: under 35, "3550308" passes and "3304557" does
// not. An unknown UF breaks nothing here.
bool MunicipioDoLugarDeOutroEstado(const xmlNode* lugar) {
    const TEstadoFederado* estado = EstadoDaSigla(TextoDoFilho(lugar, "UF"));
    return NoBrasil(lugar) && estado != nullptr &&
           !TextoDoFilho(lugar, "cMun").starts_with(std::to_string(estado->codigo));
}

bool LugarNoExteriorComMunicipio(const xmlNode* lugar) {
    return LugarNoExterior(lugar) && TextoDoFilho(lugar, "cMun") != kMunicipioDoExterior;
}

TRegraQuebrada RegraDaIdentificacaoQuebrada(const TDocumentoParaRegras& documento, const TConfiguracao& configuracao) {
    return PrimeiraQuebrada(RegrasDaIdentificacao(), documento, configuracao);
}

TRegraQuebrada RegraDeDataQuebrada(const TDocumentoParaRegras& documento, const TConfiguracao& configuracao) {
    return PrimeiraQuebrada(RegrasDasDatas(), documento, configuracao);
}

TRegraQuebrada RegraDoConteudoQuebrada(const TDocumentoParaRegras& documento, const TConfiguracao& configuracao) {
    for (const std::span<const TRegra> familia : FamiliasDoConteudo())
        if (TRegraQuebrada quebrada = PrimeiraQuebrada(familia, documento, configuracao); quebrada.cStat != 0)
            return quebrada;
    return {};
}

// Lists the ids in the order the rules are evaluated, whether or not they are switched on.
std::vector<std::string_view> RegrasOpcionaisDoDocumento() {
    std::vector<std::string_view> ids;
    const auto conteudo = FamiliasDoConteudo();
    std::vector<std::span<const TRegra>> familias{RegrasDaIdentificacao(), RegrasDasDatas()};
    familias.insert(familias.end(), conteudo.begin(), conteudo.end());
    for (const std::span<const TRegra> familia : familias)
        for (const TRegra& regra : familia)
            if (regra.opcional) ids.push_back(regra.id);
    return ids;
}

}  // namespace zori::autoridade
