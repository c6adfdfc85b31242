#pragma once
// General codes of the document header and of the parties, the state codes, and the small
// enumerations that the generator, the writer options and the reports share.
// Conversion rules: model/Conversao.h.
#include "model/Conversao.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zori {

// tpAmb: "1" taProducao, "2" taHomologacao.
enum class TpcnTipoAmbiente : std::uint8_t { taProducao, taHomologacao };
// tpEmis: "1" to "9" in member order.
// clang-format off
enum class TpcnTipoEmissao : std::uint8_t {
    teNormal, teContingencia, teSCAN, teDPEC, teFSDA, teSVCAN, teSVCRS, teSVCSP, teOffLine
};
// clang-format on
// indPag: "0", "1", "2", and the empty code for ipNenhum.
enum class TpcnIndicadorPagamento : std::uint8_t { ipVista, ipPrazo, ipOutras, ipNenhum };
// tpImp: "0" to "5" in member order.
// clang-format off
enum class TpcnTipoImpressao : std::uint8_t {
    tiSemGeracao, tiRetrato, tiPaisagem, tiSimplificado, tiNFCe, tiMsgEletronica
};
// clang-format on
// procEmi: "0" to "3" in member order.
// clang-format off
enum class TpcnProcessoEmissao : std::uint8_t {
    peAplicativoContribuinte, peAvulsaFisco, peAvulsaContribuinte, peContribuinteAplicativoFisco
};
// clang-format on
// tpNF: "0" entrada, "1" saída.
enum class TpcnTipoNFe : std::uint8_t { tnEntrada, tnSaida };
// idDest: "1" to "3".
enum class TpcnDestinoOperacao : std::uint8_t { doInterna, doInterestadual, doExterior };
// indFinal: "0", "1".
enum class TpcnConsumidorFinal : std::uint8_t { cfNao, cfConsumidorFinal };
// indPres: "0" to "5", and "9" for pcOutros.
// clang-format off
enum class TpcnPresencaComprador : std::uint8_t {
    pcNao, pcPresencial, pcInternet, pcTeleatendimento, pcEntregaDomicilio,
    pcPresencialForaEstabelecimento, pcOutros
};
// clang-format on
// finNFe: "1" to "4".
enum class TpcnFinalidadeNFe : std::uint8_t { fnNormal, fnComplementar, fnAjuste, fnDevolucao };
// mod: "55" NF-e, "65" NFC-e.
enum class TpcnModeloDF : std::uint8_t { moNFe, moNFCe };
// indIntermed: empty (no operation), "0", "1".
enum class TindIntermed : std::uint8_t { iiSemOperacao, iiOperacaoSemIntermediador, iiOperacaoComIntermediador };
// CRT: "1", "2", "3", "4"; the empty code also reads as crtRegimeNormal, which writes "3".
enum class TpcnCRT : std::uint8_t { crtSimplesNacional, crtSimplesExcessoReceita, crtRegimeNormal, crtMEI };
// indIEDest: "1", "2", "9".
enum class TpcnindIEDest : std::uint8_t { inContribuinte, inIsento, inNaoContribuinte };

std::string TpAmbToStr(TpcnTipoAmbiente t);
TpcnTipoAmbiente StrToTpAmb(bool& ok, std::string_view s);
std::string TpEmisToStr(TpcnTipoEmissao t);
TpcnTipoEmissao StrToTpEmis(bool& ok, std::string_view s);
std::string IndpagToStr(TpcnIndicadorPagamento t);
TpcnIndicadorPagamento StrToIndpag(bool& ok, std::string_view s);
std::string TpImpToStr(TpcnTipoImpressao t);
TpcnTipoImpressao StrToTpImp(bool& ok, std::string_view s);
std::string procEmiToStr(TpcnProcessoEmissao t);
TpcnProcessoEmissao StrToprocEmi(bool& ok, std::string_view s);
std::string tpNFToStr(TpcnTipoNFe t);
TpcnTipoNFe StrToTpNF(bool& ok, std::string_view s);
std::string DestinoOperacaoToStr(TpcnDestinoOperacao t);
TpcnDestinoOperacao StrToDestinoOperacao(bool& ok, std::string_view s);
std::string ConsumidorFinalToStr(TpcnConsumidorFinal t);
TpcnConsumidorFinal StrToConsumidorFinal(bool& ok, std::string_view s);
std::string PresencaCompradorToStr(TpcnPresencaComprador t);
TpcnPresencaComprador StrToPresencaComprador(bool& ok, std::string_view s);
std::string FinNFeToStr(TpcnFinalidadeNFe t);
TpcnFinalidadeNFe StrToFinNFe(bool& ok, std::string_view s);
std::string ModeloDFToStr(TpcnModeloDF t);
TpcnModeloDF StrToModeloDF(bool& ok, std::string_view s);
std::string IndIntermedToStr(TindIntermed t);
TindIntermed StrToIndIntermed(bool& ok, std::string_view s);
std::string CRTToStr(TpcnCRT t);
TpcnCRT StrToCRT(bool& ok, std::string_view s);
std::string indIEDestToStr(TpcnindIEDest t);
TpcnindIEDest StrToindIEDest(bool& ok, std::string_view s);

// The model's name in service-table sections and messages: "NFCe" for moNFCe, "NFe" for
// any other value.
std::string ModeloDFToPrefixo(TpcnModeloDF t);

// ---- States -------------------------------------------------------------------------------
// The 27 federation units with their IBGE codes, in the order the configuration lists them.
// clang-format off
#define ZORI_UF_LIST(X)                                                                          \
    X("AC", 12) X("AL", 27) X("AP", 16) X("AM", 13) X("BA", 29) X("CE", 23) X("DF", 53)          \
    X("ES", 32) X("GO", 52) X("MA", 21) X("MT", 51) X("MS", 50) X("MG", 31) X("PA", 15)          \
    X("PB", 25) X("PR", 41) X("PE", 26) X("PI", 22) X("RJ", 33) X("RN", 24) X("RS", 43)          \
    X("RO", 11) X("RR", 14) X("SC", 42) X("SP", 35) X("SE", 28) X("TO", 17)
// clang-format on

#define ZORI_UF_SIGLA(uf, codigo) std::string_view{uf},
#define ZORI_UF_CODIGO(uf, codigo) codigo,
inline constexpr std::array DFeUF{ZORI_UF_LIST(ZORI_UF_SIGLA)};
inline constexpr std::array DFeUFCodigo{ZORI_UF_LIST(ZORI_UF_CODIGO)};
#undef ZORI_UF_SIGLA
#undef ZORI_UF_CODIGO
static_assert(DFeUF.size() == 27 && DFeUFCodigo.size() == 27);

// The IBGE code of a state abbreviation (exact, letter case counts), or -1.
int UFtoCUF(std::string_view UF);
// The abbreviation of an IBGE state code, or the empty text.
std::string CUFtoUF(int CUF);

// ---- Enumerations without a code ----------------------------------------------------------
// Field types of the XML and text generators.
// clang-format off
enum class TpcnTipoCampo : std::uint8_t {
    tcStr, tcInt, tcDat, tcDatHor, tcEsp, tcDe2, tcDe3, tcDe4, tcDe5, tcDe6, tcDe7, tcDe8, tcDe10,
    tcHor, tcDatCFe, tcHorCFe, tcDatVcto, tcDatHorCFe, tcBoolStr, tcStrOrig, tcNumStr, tcInt64,
    tcDe1, tcDatBol
};
// clang-format on
static_assert(static_cast<int>(TpcnTipoCampo::tcDatBol) == 23, "24 field types");
// Decimal places of a decimal field type (tcDe1 to tcDe10); 0 for every other type. The
// writer rounds to them and the reader scales implied decimals by them.
int CasasDecimais(TpcnTipoCampo tipo);
// When the writer emits the signature element.
enum class TpcnTagAssinatura : std::uint8_t { taSempre, taNunca, taSomenteSeAssinada, taSomenteParaNaoAssinada };
// When the writer forces a tag that some authorities demand (rejections 938 and 906).
enum class TForcarGeracaoTag : std::uint8_t { fgtNunca, fgtSomenteProducao, fgtSomenteHomologacao, fgtSempre };
// Decimal places of the document reports: a number of places or a mask.
enum class TDetFormato : std::uint8_t { tdetInteger, tdetMascara };
// indISSRet of the item's ISSQN group.
enum class TpcnindISSRet : std::uint8_t { iirSim, iirNao };

}  // namespace zori
