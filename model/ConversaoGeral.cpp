/*
 * Converts general document fields between code text and enumeration members, UF texts to and from
 * their numeric codes, and decimal field types to their number of places. One constant table
 * serves both directions of a coded field, through functions the conversion macros generate. Row
 * order is therefore behaviour: the first row is what an unknown text reads as, and a later row
 * wins over an earlier one with the same code or member. The functions keep no state between
 * calls.
 */
#include "model/ConversaoGeral.h"

#include <utility>

namespace zori {
namespace {

using enum TpcnTipoAmbiente;
using enum TpcnTipoEmissao;
using enum TpcnIndicadorPagamento;
using enum TpcnTipoImpressao;
using enum TpcnProcessoEmissao;
using enum TpcnTipoNFe;
using enum TpcnDestinoOperacao;
using enum TpcnConsumidorFinal;
using enum TpcnPresencaComprador;
using enum TpcnFinalidadeNFe;
using enum TpcnModeloDF;
using enum TindIntermed;
using enum TpcnCRT;
using enum TpcnindIEDest;

// An unknown environment text yields taProducao, the first row, with ok = false, so a caller that
// ignores ok ends up in production.
constexpr auto cTpAmb = TabelaDeCodigos<TpcnTipoAmbiente>({{"1", taProducao}, {"2", taHomologacao}});

// clang-format off
constexpr auto cTpEmis = TabelaDeCodigos<TpcnTipoEmissao>({
    {"1", teNormal}, {"2", teContingencia}, {"3", teSCAN}, {"4", teDPEC}, {"5", teFSDA},
    {"6", teSVCAN}, {"7", teSVCRS}, {"8", teSVCSP}, {"9", teOffLine},
});
// clang-format on

// clang-format off
constexpr auto cIndPag = TabelaDeCodigos<TpcnIndicadorPagamento>({
    {"0", ipVista}, {"1", ipPrazo}, {"2", ipOutras}, {"", ipNenhum},
});
// clang-format on

// clang-format off
constexpr auto cTpImp = TabelaDeCodigos<TpcnTipoImpressao>({
    {"0", tiSemGeracao}, {"1", tiRetrato}, {"2", tiPaisagem}, {"3", tiSimplificado},
    {"4", tiNFCe}, {"5", tiMsgEletronica},
});
// clang-format on

// clang-format off
constexpr auto cProcEmi = TabelaDeCodigos<TpcnProcessoEmissao>({
    {"0", peAplicativoContribuinte}, {"1", peAvulsaFisco}, {"2", peAvulsaContribuinte},
    {"3", peContribuinteAplicativoFisco},
});
// clang-format on

constexpr auto cTpNF = TabelaDeCodigos<TpcnTipoNFe>({{"0", tnEntrada}, {"1", tnSaida}});

// clang-format off
constexpr auto cDestinoOperacao = TabelaDeCodigos<TpcnDestinoOperacao>({
    {"1", doInterna}, {"2", doInterestadual}, {"3", doExterior},
});
// clang-format on

constexpr auto cConsumidorFinal = TabelaDeCodigos<TpcnConsumidorFinal>({{"0", cfNao}, {"1", cfConsumidorFinal}});

// clang-format off
constexpr auto cPresencaComprador = TabelaDeCodigos<TpcnPresencaComprador>({
    {"0", pcNao}, {"1", pcPresencial}, {"2", pcInternet}, {"3", pcTeleatendimento},
    {"4", pcEntregaDomicilio}, {"5", pcPresencialForaEstabelecimento}, {"9", pcOutros},
});
// clang-format on

// clang-format off
constexpr auto cFinNFe = TabelaDeCodigos<TpcnFinalidadeNFe>({
    {"1", fnNormal}, {"2", fnComplementar}, {"3", fnAjuste}, {"4", fnDevolucao},
});
// clang-format on

constexpr auto cModeloDF = TabelaDeCodigos<TpcnModeloDF>({{"55", moNFe}, {"65", moNFCe}});

// clang-format off
constexpr auto cIndIntermed = TabelaDeCodigos<TindIntermed>({
    {"", iiSemOperacao}, {"0", iiOperacaoSemIntermediador}, {"1", iiOperacaoComIntermediador},
});
// clang-format on

// The empty code comes first so that it reads as the normal regime, and "3" later so that
// the normal regime is written as "3".
// clang-format off
constexpr auto cCRT = TabelaDeCodigos<TpcnCRT>({
    {"", crtRegimeNormal}, {"1", crtSimplesNacional}, {"2", crtSimplesExcessoReceita},
    {"3", crtRegimeNormal}, {"4", crtMEI},
});
// clang-format on

// clang-format off
constexpr auto cIndIEDest = TabelaDeCodigos<TpcnindIEDest>({
    {"1", inContribuinte}, {"2", inIsento}, {"9", inNaoContribuinte},
});
// clang-format on

}  // namespace

// Empty text is a valid code only where a table lists it: it reads as ipNenhum, iiSemOperacao or
// crtRegimeNormal with ok = true. Elsewhere it is an unknown code, so StrToTpNF gives tnEntrada
// with ok = false for it.
ZORI_CONVERSAO(TpAmbToStr, StrToTpAmb, cTpAmb)
ZORI_CONVERSAO(TpEmisToStr, StrToTpEmis, cTpEmis)
ZORI_CONVERSAO(IndpagToStr, StrToIndpag, cIndPag)
ZORI_CONVERSAO(TpImpToStr, StrToTpImp, cTpImp)
ZORI_CONVERSAO(procEmiToStr, StrToprocEmi, cProcEmi)
ZORI_CONVERSAO(tpNFToStr, StrToTpNF, cTpNF)
ZORI_CONVERSAO(DestinoOperacaoToStr, StrToDestinoOperacao, cDestinoOperacao)
ZORI_CONVERSAO(ConsumidorFinalToStr, StrToConsumidorFinal, cConsumidorFinal)
ZORI_CONVERSAO(PresencaCompradorToStr, StrToPresencaComprador, cPresencaComprador)
ZORI_CONVERSAO(FinNFeToStr, StrToFinNFe, cFinNFe)
ZORI_CONVERSAO(ModeloDFToStr, StrToModeloDF, cModeloDF)
ZORI_CONVERSAO(IndIntermedToStr, StrToIndIntermed, cIndIntermed)
ZORI_CONVERSAO(CRTToStr, StrToCRT, cCRT)
ZORI_CONVERSAO(indIEDestToStr, StrToindIEDest, cIndIEDest)

std::string ModeloDFToPrefixo(TpcnModeloDF t) { return t == TpcnModeloDF::moNFCe ? "NFCe" : "NFe"; }

// The position found in DFeUF indexes DFeUFCodigo, so both arrays must keep the same order and
// length. The comparison is exact, without the case folding of the code tables, and -1 reports no
// match.
int UFtoCUF(std::string_view UF) {
    for (std::size_t i = 0; i < DFeUF.size(); ++i)
        if (DFeUF[i] == UF) return DFeUFCodigo[i];
    return -1;
}

// The reverse search over the same paired arrays; an unknown code gives the empty text, which
// callers must test for before writing it out.
std::string CUFtoUF(int CUF) {
    for (std::size_t i = 0; i < DFeUFCodigo.size(); ++i)
        if (DFeUFCodigo[i] == CUF) return std::string(DFeUF[i]);
    return {};
}

// Pairs are listed explicitly instead of computed from the ordinal, because the places skip from 8
// to 10: tcDe10 gives 10. A type without a row gives 0, so a new decimal type needs its own row
// here.
int CasasDecimais(TpcnTipoCampo tipo) {
    using enum TpcnTipoCampo;
    static constexpr std::pair<TpcnTipoCampo, int> kCasas[] = {
        {tcDe1, 1}, {tcDe2, 2}, {tcDe3, 3}, {tcDe4, 4}, {tcDe5, 5}, {tcDe6, 6}, {tcDe7, 7}, {tcDe8, 8}, {tcDe10, 10},
    };
    for (const auto& [tipoDecimal, casas] : kCasas)
        if (tipoDecimal == tipo) return casas;
    return 0;
}

}  // namespace zori
