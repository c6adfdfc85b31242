// The rules of the items' products (det/prod): their order, what an NFC-e may sell, the
// GTINs, the NCM and the manufacturer, the product's value against quantity times price and
// its discount, the groups an item of an NFC-e does not carry, the batches traced (rastro)
// and the fuel (comb). The item's taxes have a family of their own (RegrasImpostos).
#include "tests/authority/server/estado/Identificadores.h"
#include "tests/authority/server/regras/RegrasDoDocumento.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace zori::autoridade {
namespace {

std::string DoProduto(const xmlNode* det, std::string_view campo) { return TextoDoFilho(Produto(det), campo); }
double Decimal(const std::string& texto) { return std::strtod(texto.c_str(), nullptr); }
// Goods: an item without the ISSQN of a service.
bool EhMercadoria(const xmlNode* det) { return Filho(Impostos(det), "ISSQN") == nullptr; }

// A state may ask for the items numbered 1, 2, 3... in their order.
bool ItensForaDeOrdem(const TDocumentoParaRegras& d, const TConfiguracao&) {
    const std::vector<xmlNode*> itens = Itens(d);
    for (std::size_t i = 0; i < itens.size(); ++i)
        if (Atributo(itens[i], "nItem") != std::to_string(i + 1)) return true;
    return false;
}

// ---- What an NFC-e may sell: every item in the total and under a CFOP of its list.
constexpr std::string_view kCfopsDaNfce[] = {"5101", "5102", "5103", "5104", "5115", "5405", "5656", "5667", "5933"};
bool NfceComCfopInvalido(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && AlgumProduto(d, [](const xmlNode* prod) {
               return std::find(std::begin(kCfopsDaNfce), std::end(kCfopsDaNfce), TextoDoFilho(prod, "CFOP")) ==
                      std::end(kCfopsDaNfce);
           });
}
bool NfceComItemForaDoTotal(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && AlgumProduto(d, [](const xmlNode* prod) { return TextoDoFilho(prod, "indTot") == "0"; });
}

// ---- A service taxed by the municipality (CFOP 5933) carries the ISSQN group, and only it.
bool ServicoSemIssqn(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) &&
           AlgumItem(d, [](const xmlNode* det) { return DoProduto(det, "CFOP") == "5933" && EhMercadoria(det); });
}
bool IssqnForaDeServico(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) &&
           AlgumItem(d, [](const xmlNode* det) { return DoProduto(det, "CFOP") != "5933" && !EhMercadoria(det); });
}

// ---- The product's value against quantity times price, of the sale and of the tributary
// unit: the product rounded to the cent, then within a cent either way; a discount no
// greater than the value.
constexpr TCentavos kToleranciaDoProduto = 1;

bool ValorNaoConfere(const TDocumentoParaRegras& d, std::string_view quantidade, std::string_view preco) {
    if (DoIde(d, "finNFe") != "1") return false;
    return AlgumProduto(d, [&](const xmlNode* prod) {
        const TCentavos calculado =
            std::llround(Decimal(TextoDoFilho(prod, quantidade)) * Decimal(TextoDoFilho(prod, preco)) * 100);
        return std::llabs(Centavos(TextoDoFilho(prod, "vProd")) - calculado) > kToleranciaDoProduto;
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
// or one with its check digit, both or neither, never empty.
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
bool GtinTributavelVazio(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return AlgumProduto(d, [](const xmlNode* prod) { return TextoDoFilho(prod, "cEANTrib").empty(); });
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

// ---- The NCM: complete (eight digits), or "00" (a service's, or that of no goods at all),
// which goods do not take outside an adjustment (finNFe 3). The
// manufacturer of goods not produced at a relevant scale (indEscala "N") is named by a valid
// CNPJ.
bool MercadoriaComNcmDeServico(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return DoIde(d, "finNFe") != "3" &&
           AlgumItem(d, [](const xmlNode* det) { return EhMercadoria(det) && DoProduto(det, "NCM") == "00"; });
}
bool NcmIncompleto(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return AlgumProduto(d, [](const xmlNode* prod) {
        const std::string ncm = TextoDoFilho(prod, "NCM");
        return ncm.size() < 8 && ncm != "00";
    });
}
bool FabricanteSemCnpj(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return AlgumProduto(d, [](const xmlNode* prod) {
        return TextoDoFilho(prod, "indEscala") == "N" && Filho(prod, "CNPJFab") == nullptr;
    });
}
bool CnpjDoFabricanteInvalido(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return AlgumProduto(d, [](const xmlNode* prod) { return CnpjInvalido(prod, "CNPJFab"); });
}

// ---- Goods for export go with an operation with the exterior (idDest 3); an NFC-e sells
// no new vehicle, no weapon, nothing under a RECOPI registration.
bool ExportacaoSemOperacaoComOExterior(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return DoIde(d, "idDest") != "3" &&
           AlgumProduto(d, [](const xmlNode* prod) { return Filho(prod, "detExport") != nullptr; });
}
bool NfceComNoProduto(const TDocumentoParaRegras& d, std::string_view grupo) {
    return EhNfce(d) && AlgumProduto(d, [&](const xmlNode* prod) { return Filho(prod, grupo) != nullptr; });
}
bool NfceComVeiculo(const TDocumentoParaRegras& d, const TConfiguracao&) { return NfceComNoProduto(d, "veicProd"); }
bool NfceComArma(const TDocumentoParaRegras& d, const TConfiguracao&) { return NfceComNoProduto(d, "arma"); }
bool NfceComRecopi(const TDocumentoParaRegras& d, const TConfiguracao&) { return NfceComNoProduto(d, "nRECOPI"); }

// ---- The batches traced (rastro): made no later than the processing date, valid no
// earlier than made. Dates "YYYY-MM-DD" compare as text.
template <typename TTeste>
bool AlgumLote(const TDocumentoParaRegras& d, TTeste quebra) {
    return AlgumProduto(d, [&](const xmlNode* prod) {
        const std::vector<xmlNode*> lotes = Filhos(prod, "rastro");
        return std::any_of(lotes.begin(), lotes.end(), quebra);
    });
}
bool FabricacaoFutura(const TDocumentoParaRegras& d, const TConfiguracao& c) {
    const std::string hoje = DataDoEstado(d.recebimento, c.cUF);
    return AlgumLote(d, [&](const xmlNode* rastro) { return TextoDoFilho(rastro, "dFab") > hoje; });
}
bool ValidadeAntesDaFabricacao(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return AlgumLote(d,
                     [](const xmlNode* rastro) { return TextoDoFilho(rastro, "dVal") < TextoDoFilho(rastro, "dFab"); });
}

// ---- Fuel (comb): liquefied petroleum gas (LPG, ANP 210203001) is sold by the kilogram, its
// mix of LPG and natural gas (pGLP, pGNn, pGNi) makes 100% and no other fuel has one; a pump's
// meter (encerrante) moves forward, and a state may ask for it on the fuels of its list.
constexpr std::string_view kGlp = "210203001";
const xmlNode* Combustivel(const xmlNode* prod) { return Filho(prod, "comb"); }
template <typename TTeste>
bool AlgumCombustivel(const TDocumentoParaRegras& d, TTeste quebra) {
    return AlgumProduto(d, [&](const xmlNode* prod) {
        const xmlNode* comb = Combustivel(prod);
        return comb != nullptr && quebra(prod, comb);
    });
}
bool EhGlp(const xmlNode* comb) { return TextoDoFilho(comb, "cProdANP") == kGlp; }
bool TemMisturaDeGas(const xmlNode* comb) {
    return Filho(comb, "pGLP") != nullptr || Filho(comb, "pGNn") != nullptr || Filho(comb, "pGNi") != nullptr;
}
bool GlpForaDeQuilos(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return AlgumCombustivel(d, [](const xmlNode* prod, const xmlNode* comb) {
        std::string unidade = TextoDoFilho(prod, "uTrib");
        std::transform(unidade.begin(), unidade.end(), unidade.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return EhGlp(comb) && unidade != "kg";
    });
}
bool MisturaDeGasSemGlp(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return AlgumCombustivel(d,
                            [](const xmlNode*, const xmlNode* comb) { return !EhGlp(comb) && TemMisturaDeGas(comb); });
}
bool MisturaDeGlpForaDeCem(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return AlgumCombustivel(d, [](const xmlNode*, const xmlNode* comb) {
        const double soma = Decimal(TextoDoFilho(comb, "pGLP")) + Decimal(TextoDoFilho(comb, "pGNn")) +
                            Decimal(TextoDoFilho(comb, "pGNi"));
        return EhGlp(comb) && std::llround(soma * 10000) != 100 * 10000;
    });
}
constexpr std::string_view kCombustiveisComEncerrante[] = {
    "810101002", "810101001", "220101005", "220101006", "320103001", "320102002", "320102001", "320102003", "820101033",
    "820101034", "420106001", "820101011", "820101003", "820101013", "820101012", "420106002", "420301004"};
bool CombustivelSemEncerrante(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && AlgumCombustivel(d, [](const xmlNode*, const xmlNode* comb) {
               const std::string anp = TextoDoFilho(comb, "cProdANP");
               return std::find(std::begin(kCombustiveisComEncerrante), std::end(kCombustiveisComEncerrante), anp) !=
                          std::end(kCombustiveisComEncerrante) &&
                      Filho(comb, "encerrante") == nullptr;
           });
}
bool EncerranteQueNaoAvanca(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return AlgumCombustivel(d, [](const xmlNode*, const xmlNode* comb) {
        const xmlNode* encerrante = Filho(comb, "encerrante");
        return encerrante != nullptr &&
               Decimal(TextoDoFilho(encerrante, "vEncFin")) <= Decimal(TextoDoFilho(encerrante, "vEncIni"));
    });
}

bool SemTextoDeHomologacao(const TDocumentoParaRegras& d, const TConfiguracao&) {
    if (!EhNfce(d) || DoIde(d, "tpAmb") != "2") return false;
    return TextoDoFilho(Produto(Filho(d.infNFe, "det")), "xProd") != kTextoHomologacao;
}

// In the order of the item's fields: its number, cEAN, NCM, the manufacturer, CFOP, vProd,
// cEANTrib, the tributary unit, the discount, indTot, then the product's specific groups.
// clang-format off
constexpr TRegra kRegras[] = {
    {"H02-10", 927, ItensForaDeOrdem, {}, kOpcional},
    {"I03-30", 883, GtinVazio},
    {"I03-10", 611, GtinInvalido},
    {"I05-24", 471, MercadoriaComNcmDeServico},
    {"I05-10", 777, NcmIncompleto},
    {"I05e-10", 879, FabricanteSemCnpj},
    {"I05e-20", 489, CnpjDoFabricanteInvalido},
    {"I08-150", 725, NfceComCfopInvalido},
    {"I08-160", 374, ServicoSemIssqn},
    {"I08-170", 374, IssqnForaDeServico},
    {"I11-10", 629, ValorDoProdutoNaoConfere},
    {"I12-10", 612, GtinTributavelInvalido},
    {"I12-30", 885, GtinSemOTributavel},
    {"I12-40", 886, GtinTributavelSemODoProduto},
    {"I12-60", 888, GtinTributavelVazio},
    {"I11-20", 630, ValorTributavelNaoConfere},
    {"I13-20", 854, GlpForaDeQuilos},
    {"I17-10", 483, DescontoMaiorQueOProduto},
    {"I17b-10", 774, NfceComItemForaDoTotal},
    {"I50-10", 336, ExportacaoSemOperacaoComOExterior},
    {"I83-10", 877, FabricacaoFutura},
    {"I84-10", 870, ValidadeAntesDaFabricacao},
    {"J01-10", 736, NfceComVeiculo},
    {"L01-10", 738, NfceComArma},
    {"LA03c-10", 461, MisturaDeGasSemGlp},
    {"LA03c-20", 855, MisturaDeGlpForaDeCem},
    {"LA11-10", 378, CombustivelSemEncerrante, {}, kOpcional},
    {"LA16-10", 380, EncerranteQueNaoAvanca},
    {"LB01-10", 348, NfceComRecopi},
    {"I04-10", 373, SemTextoDeHomologacao},
};
// clang-format on

}  // namespace

std::span<const TRegra> RegrasDosItens() { return kRegras; }

}  // namespace zori::autoridade
