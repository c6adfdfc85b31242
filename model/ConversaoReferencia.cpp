/*
 * Maps the fiscal-printer model, the process origin and the kind of act to their codes in both
 * directions, through one table each. The process origin has a second table with printable names,
 * used for writing only, so a new origin needs a row in both cIndProc and cIndProcDescricao.
 */
#include "model/ConversaoReferencia.h"

namespace zori {
namespace {

using enum TpcnECFModRef;
using enum TpcnIndicadorProcesso;
using enum TtpAto;

// clang-format off
constexpr auto cECFModRef = TabelaDeCodigos<TpcnECFModRef>({
    {"", ECFModRefVazio}, {"2B", ECFModRef2B}, {"2C", ECFModRef2C}, {"2D", ECFModRef2D},
});
// clang-format on

// clang-format off
constexpr auto cIndProc = TabelaDeCodigos<TpcnIndicadorProcesso>({
    {"0", ipSEFAZ}, {"1", ipJusticaFederal}, {"2", ipJusticaEstadual}, {"3", ipSecexRFB},
    {"4", ipCONFAZ}, {"9", ipOutros},
});
// clang-format on

// clang-format off
constexpr auto cIndProcDescricao = TabelaDeCodigos<TpcnIndicadorProcesso>({
    {"SEFAZ", ipSEFAZ}, {"JUSTIÇA FEDERAL", ipJusticaFederal}, {"JUSTIÇA ESTADUAL", ipJusticaEstadual},
    {"SECEX / RFB", ipSecexRFB}, {"CONFAZ", ipCONFAZ}, {"OUTROS", ipOutros},
});
// clang-format on

// clang-format off
constexpr auto cTpAto = TabelaDeCodigos<TtpAto>({
    {"", taNenhum}, {"08", taTermoAcordo}, {"10", taRegimeEspecial}, {"12", taAutorizacaoEspecifica},
    {"14", taAjusteSNIEF}, {"15", taConvenioICMS},
});
// clang-format on

}  // namespace

// Two of these tables start with the empty code, so their fallback is the "nothing given" member;
// cIndProc starts with "0", so an unmatched origin falls back to ipSEFAZ.
ZORI_CONVERSAO(ECFModRefToStr, StrToECFModRef, cECFModRef)
ZORI_CONVERSAO(indProcToStr, StrToindProc, cIndProc)
ZORI_CONVERSAO(tpAtoToStr, StrTotpAto, cTpAto)
ZORI_CONVERSAO_ESCRITA(indProcToDescrStr, cIndProcDescricao)

}  // namespace zori
