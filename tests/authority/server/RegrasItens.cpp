// The rules of the items (det): what an NFC-e may sell, the product's value against quantity
// times price, the GTIN's check digit, and the ICMS group of the emitter's tax regime (CSOSN
// for the Simples Nacional, CRT 1; CST for the normal regime, CRT 3).
#include "tests/authority/server/Identificadores.h"
#include "tests/authority/server/RegrasDoDocumento.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace zori::autoridade {
namespace {

// ---- What an NFC-e may sell: every item in the total and under a CFOP of its list.
constexpr std::string_view kCfopsDaNfce[] = {"5101", "5102", "5103", "5104", "5115",
                                             "5405", "5656", "5667", "5933", "5949"};
bool NfceComCfopInvalido(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && AlgumProduto(d, [](const xmlNode* prod) {
               return std::find(std::begin(kCfopsDaNfce), std::end(kCfopsDaNfce), TextoDoFilho(prod, "CFOP")) ==
                      std::end(kCfopsDaNfce);
           });
}
bool NfceComItemForaDoTotal(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && AlgumProduto(d, [](const xmlNode* prod) { return TextoDoFilho(prod, "indTot") == "0"; });
}

// ---- The product's value against quantity times price, within a real either way.
constexpr TCentavos kToleranciaDoProduto = 100;

bool ValorDoProdutoNaoConfere(const TDocumentoParaRegras& d, const TConfiguracao&) {
    if (DoIde(d, "finNFe") != "1") return false;
    return AlgumProduto(d, [](const xmlNode* prod) {
        const double calculado = std::strtod(TextoDoFilho(prod, "qCom").c_str(), nullptr) *
                                 std::strtod(TextoDoFilho(prod, "vUnCom").c_str(), nullptr) * 100;
        return std::abs(static_cast<double>(Centavos(TextoDoFilho(prod, "vProd"))) - calculado) >
               static_cast<double>(kToleranciaDoProduto) + 1e-6;
    });
}
bool GtinInvalido(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return AlgumProduto(d, [](const xmlNode* prod) {
        const std::string gtin = TextoDoFilho(prod, "cEAN");
        return !gtin.empty() && !GtinValido(gtin);
    });
}

// ---- The ICMS group of the tax regime.
bool EhGrupoCsosn(const xmlNode* grupo) { return NomeDoGrupo(grupo).starts_with("ICMSSN"); }
// The groups of a CST alone (ICMS00 to ICMS90), not the shared ICMSST and ICMSPart.
bool EhGrupoCst(const xmlNode* grupo) {
    const std::string_view nome = NomeDoGrupo(grupo);
    return nome.size() == 6 && std::isdigit(static_cast<unsigned char>(nome[4])) != 0;
}
template <typename TTeste>
bool AlgumGrupoIcms(const TDocumentoParaRegras& d, TTeste quebra) {
    return AlgumItem(d, [&](const xmlNode* det) {
        const xmlNode* grupo = GrupoIcms(det);
        return grupo != nullptr && quebra(grupo);
    });
}
bool CsosnForaDoSimples(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return TextoDoFilho(Emit(d), "CRT") == "3" && AlgumGrupoIcms(d, EhGrupoCsosn);
}
bool CstNoSimples(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return TextoDoFilho(Emit(d), "CRT") == "1" && AlgumGrupoIcms(d, EhGrupoCst);
}

bool SemTextoDeHomologacao(const TDocumentoParaRegras& d, const TConfiguracao&) {
    if (!EhNfce(d) || DoIde(d, "tpAmb") != "2") return false;
    return TextoDoFilho(Produto(Filho(d.infNFe, "det")), "xProd") != kTextoHomologacao;
}

// clang-format off
constexpr TRegra kRegras[] = {
    {725, NfceComCfopInvalido},
    {774, NfceComItemForaDoTotal},
    {629, ValorDoProdutoNaoConfere},
    {611, GtinInvalido},
    {590, CstNoSimples},
    {591, CsosnForaDoSimples},
    {373, SemTextoDeHomologacao},
};
// clang-format on

}  // namespace

std::span<const TRegra> RegrasDosItens() { return kRegras; }

}  // namespace zori::autoridade
