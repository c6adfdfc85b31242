/*
 * Holds one compile-time table per product enum, each row pairing a text code with a member, and
 * generates from every table a function that writes the code and one that reads it. Both
 * directions share the same rows, so editing a row changes writing and reading together. Row order
 * matters as well as content, because the first row is what reading falls back to.
 */
#include "model/ConversaoProduto.h"

namespace zori {
namespace {

using enum TpcnIndicadorTotal;
using enum TpcnIndEscala;
using enum TpcnTipoViaTransp;
using enum TpcnTipoIntermedio;
using enum TpcnTipoOperacao;
using enum TpcnCondicaoVeiculo;
using enum TpcnTipoArma;
using enum TindImport;

// The rows run against the member order on purpose of the fallback: sorting them to match the enum
// would make an unmatched code read as itSomaTotalNFe.
constexpr auto cIndTot = TabelaDeCodigos<TpcnIndicadorTotal>({{"0", itNaoSomaTotalNFe}, {"1", itSomaTotalNFe}});

// The empty code has its own row, so an empty text reads as ieNenhum and not as the fallback,
// ieRelevante.
constexpr auto cIndEscala = TabelaDeCodigos<TpcnIndEscala>({{"S", ieRelevante}, {"N", ieNaoRelevante}, {"", ieNenhum}});

// clang-format off
constexpr auto cTipoViaTransp = TabelaDeCodigos<TpcnTipoViaTransp>({
    {"1", tvMaritima}, {"2", tvFluvial}, {"3", tvLacustre}, {"4", tvAerea}, {"5", tvPostal},
    {"6", tvFerroviaria}, {"7", tvRodoviaria}, {"8", tvConduto}, {"9", tvMeiosProprios},
    {"10", tvEntradaSaidaFicta}, {"11", tvCourier}, {"12", tvEmMaos}, {"13", tvPorReboque},
});
// clang-format on

// clang-format off
constexpr auto cTipoIntermedio = TabelaDeCodigos<TpcnTipoIntermedio>({
    {"1", tiContaPropria}, {"2", tiContaOrdem}, {"3", tiEncomenda},
});
// clang-format on

// clang-format off
constexpr auto cTpOP = TabelaDeCodigos<TpcnTipoOperacao>({
    {"1", toVendaConcessionaria}, {"2", toFaturamentoDireto}, {"3", toVendaDireta}, {"0", toOutros},
});
// clang-format on

// clang-format off
constexpr auto cCondVeic = TabelaDeCodigos<TpcnCondicaoVeiculo>({
    {"1", cvAcabado}, {"2", cvInacabado}, {"3", cvSemiAcabado},
});
// clang-format on

constexpr auto cTpArma = TabelaDeCodigos<TpcnTipoArma>({{"0", taUsoPermitido}, {"1", taUsoRestrito}});

constexpr auto cIndImport = TabelaDeCodigos<TindImport>({{"0", iiNacional}, {"1", iiImportado}});

}  // namespace

// These stay outside the unnamed namespace because they define the functions the header declares;
// the names must match those declarations exactly.
ZORI_CONVERSAO(indTotToStr, StrToindTot, cIndTot)
ZORI_CONVERSAO(IndEscalaToStr, StrToIndEscala, cIndEscala)
ZORI_CONVERSAO(TipoViaTranspToStr, StrToTipoViaTransp, cTipoViaTransp)
ZORI_CONVERSAO(TipoIntermedioToStr, StrToTipoIntermedio, cTipoIntermedio)
ZORI_CONVERSAO(tpOPToStr, StrTotpOP, cTpOP)
ZORI_CONVERSAO(condVeicToStr, StrTocondVeic, cCondVeic)
ZORI_CONVERSAO(tpArmaToStr, StrTotpArma, cTpArma)
ZORI_CONVERSAO(indImportToStr, StrToindImport, cIndImport)

}  // namespace zori
