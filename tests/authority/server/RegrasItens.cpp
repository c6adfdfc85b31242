// The rules of the items (det): what an NFC-e may sell, the GTINs, the NCM, the product's
// value against quantity times price and its discount, and the taxes: the ICMS group of the
// emitter's tax regime (CSOSN for the Simples Nacional, CRT 1; CST for the normal regime,
// CRT 3) and of the CFOP, and the groups an NFC-e does not carry.
#include "tests/authority/server/Identificadores.h"
#include "tests/authority/server/RegrasDoDocumento.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace zori::autoridade {
namespace {

std::string DoProduto(const xmlNode* det, std::string_view campo) { return TextoDoFilho(Produto(det), campo); }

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

// ---- The product's value against quantity times price, of the sale and of the tributary
// unit, within a real either way; a discount no greater than the value.
constexpr TCentavos kToleranciaDoProduto = 100;

bool ValorNaoConfere(const TDocumentoParaRegras& d, std::string_view quantidade, std::string_view preco) {
    if (DoIde(d, "finNFe") != "1") return false;
    return AlgumProduto(d, [&](const xmlNode* prod) {
        const double calculado = std::strtod(TextoDoFilho(prod, quantidade).c_str(), nullptr) *
                                 std::strtod(TextoDoFilho(prod, preco).c_str(), nullptr) * 100;
        return std::abs(static_cast<double>(Centavos(TextoDoFilho(prod, "vProd"))) - calculado) >
               static_cast<double>(kToleranciaDoProduto) + 1e-6;
    });
}
bool ValorDoProdutoNaoConfere(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return ValorNaoConfere(d, "qCom", "vUnCom");
}
bool ValorTributavelNaoConfere(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return ValorNaoConfere(d, "qTrib", "vUnTrib");
}
bool DescontoMaiorQueOProduto(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return AlgumProduto(d, [](const xmlNode* prod) {
        return Centavos(TextoDoFilho(prod, "vDesc")) > Centavos(TextoDoFilho(prod, "vProd"));
    });
}

// ---- The GTINs of the product (cEAN) and of its tributary unit (cEANTrib): each "SEM GTIN"
// or one with its check digit, both or neither.
constexpr std::string_view kSemGtin = "SEM GTIN";
bool TemGtin(const std::string& gtin) { return !gtin.empty() && gtin != kSemGtin; }

bool GtinInvalido(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return AlgumProduto(d, [](const xmlNode* prod) {
        const std::string gtin = TextoDoFilho(prod, "cEAN");
        return !gtin.empty() && !GtinValido(gtin);
    });
}
bool GtinTributavelInvalido(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return AlgumProduto(d, [](const xmlNode* prod) {
        const std::string gtin = TextoDoFilho(prod, "cEANTrib");
        return !gtin.empty() && !GtinValido(gtin);
    });
}
bool GtinVazio(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return AlgumProduto(d, [](const xmlNode* prod) { return TextoDoFilho(prod, "cEAN").empty(); });
}
bool GtinSemOTributavel(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return AlgumProduto(d, [](const xmlNode* prod) {
        return TemGtin(TextoDoFilho(prod, "cEAN")) && !TemGtin(TextoDoFilho(prod, "cEANTrib"));
    });
}
bool GtinTributavelSemODoProduto(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return AlgumProduto(d, [](const xmlNode* prod) {
        return TemGtin(TextoDoFilho(prod, "cEANTrib")) && !TemGtin(TextoDoFilho(prod, "cEAN"));
    });
}

// ---- The NCM of goods (an item without ISSQN) is complete: not a chapter's two digits,
// "00" the least of all (that one is a service's).
bool EhMercadoria(const xmlNode* det) { return Filho(Impostos(det), "ISSQN") == nullptr; }
bool MercadoriaComNcmDeServico(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return AlgumItem(d, [](const xmlNode* det) { return EhMercadoria(det) && DoProduto(det, "NCM") == "00"; });
}
bool MercadoriaComNcmIncompleto(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return AlgumItem(d, [](const xmlNode* det) { return EhMercadoria(det) && DoProduto(det, "NCM").size() < 8; });
}

// ---- The ICMS group of the tax regime and of the CFOP.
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
        return grupo != nullptr && quebra(det, grupo);
    });
}
bool CstNoSimples(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return TextoDoFilho(Emit(d), "CRT") == "1" &&
           AlgumGrupoIcms(d, [](const xmlNode*, const xmlNode* grupo) { return EhGrupoCst(grupo); });
}
bool CsosnForaDoSimples(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return TextoDoFilho(Emit(d), "CRT") == "3" &&
           AlgumGrupoIcms(d, [](const xmlNode*, const xmlNode* grupo) { return EhGrupoCsosn(grupo); });
}
// The Simples Nacional's credit of ICMS (CSOSN 101) is for a buyer who takes it, not a consumer.
bool NfceComCreditoDoSimples(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) &&
           AlgumGrupoIcms(d, [](const xmlNode*, const xmlNode* grupo) { return NomeDoGrupo(grupo) == "ICMSSN101"; });
}
// The resale of goods whose ICMS a tax substitute already paid (CFOP 5405): CST 60, CSOSN 500.
bool RevendaComSubstituicao(const xmlNode* det) { return DoProduto(det, "CFOP") == "5405"; }
bool CstDaRevendaComSubstituicao(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return AlgumGrupoIcms(d, [](const xmlNode* det, const xmlNode* grupo) {
        return RevendaComSubstituicao(det) && EhGrupoCst(grupo) && NomeDoGrupo(grupo) != "ICMS60";
    });
}
bool CsosnDaRevendaComSubstituicao(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return AlgumGrupoIcms(d, [](const xmlNode* det, const xmlNode* grupo) {
        return RevendaComSubstituicao(det) && EhGrupoCsosn(grupo) && NomeDoGrupo(grupo) != "ICMSSN500";
    });
}
// A service taxed by the municipality (CFOP 5933) carries the ISSQN group.
bool ServicoSemIssqn(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return AlgumItem(d, [](const xmlNode* det) { return DoProduto(det, "CFOP") == "5933" && EhMercadoria(det); });
}
// An NFC-e carries no IPI and no PIS of a tax substitute.
bool NfceComGrupo(const TDocumentoParaRegras& d, std::string_view grupo) {
    return EhNfce(d) && AlgumItem(d, [&](const xmlNode* det) { return Filho(Impostos(det), grupo) != nullptr; });
}
bool NfceComIpi(const TDocumentoParaRegras& d, const TConfiguracao&) { return NfceComGrupo(d, "IPI"); }
bool NfceComPisSt(const TDocumentoParaRegras& d, const TConfiguracao&) { return NfceComGrupo(d, "PISST"); }

bool SemTextoDeHomologacao(const TDocumentoParaRegras& d, const TConfiguracao&) {
    if (!EhNfce(d) || DoIde(d, "tpAmb") != "2") return false;
    return TextoDoFilho(Produto(Filho(d.infNFe, "det")), "xProd") != kTextoHomologacao;
}

// In the order of the item's fields: cEAN, NCM, CFOP, vProd, cEANTrib, the tributary unit,
// the discount, indTot, then the taxes.
// clang-format off
constexpr TRegra kRegras[] = {
    {883, GtinVazio},
    {611, GtinInvalido},
    {471, MercadoriaComNcmDeServico},
    {777, MercadoriaComNcmIncompleto},
    {725, NfceComCfopInvalido},
    {629, ValorDoProdutoNaoConfere},
    {612, GtinTributavelInvalido},
    {885, GtinSemOTributavel},
    {886, GtinTributavelSemODoProduto},
    {630, ValorTributavelNaoConfere},
    {483, DescontoMaiorQueOProduto},
    {774, NfceComItemForaDoTotal},
    {590, CstNoSimples},
    {591, CsosnForaDoSimples},
    {383, NfceComCreditoDoSimples},
    {382, CstDaRevendaComSubstituicao},
    {386, CsosnDaRevendaComSubstituicao},
    {374, ServicoSemIssqn},
    {742, NfceComIpi},
    {746, NfceComPisSt},
    {373, SemTextoDeHomologacao},
};
// clang-format on

}  // namespace

std::span<const TRegra> RegrasDosItens() { return kRegras; }

}  // namespace zori::autoridade
