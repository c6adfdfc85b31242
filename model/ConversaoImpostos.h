#pragma once
// Codes of the item tax groups: goods origin, ICMS, IPI, PIS, COFINS and ISSQN situations,
// bases of calculation, exemption reasons and indicators. Conversion rules: model/Conversao.h.
#include "model/Conversao.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace zori {

// orig: "0" to "9" in member order; the empty code for oeVazio.
// clang-format off
enum class TpcnOrigemMercadoria : std::uint8_t {
    oeNacional, oeEstrangeiraImportacaoDireta, oeEstrangeiraAdquiridaBrasil,
    oeNacionalConteudoImportacaoSuperior40, oeNacionalProcessosBasicos,
    oeNacionalConteudoImportacaoInferiorIgual40, oeEstrangeiraImportacaoDiretaSemSimilar,
    oeEstrangeiraAdquiridaBrasilSemSimilar, oeNacionalConteudoImportacaoSuperior70,
    oeReservadoParaUsoFuturo, oeVazio
};
// clang-format on
// modBC: "0" to "3"; the empty code for dbiNenhum.
// clang-format off
enum class TpcnDeterminacaoBaseIcms : std::uint8_t {
    dbiMargemValorAgregado, dbiPauta, dbiPrecoTabelado, dbiValorOperacao, dbiNenhum
};
// clang-format on
// modBCST: "0" to "6"; "not informed" is EnumeradoNaoInformado (255), the empty code.
// clang-format off
enum class TpcnDeterminacaoBaseIcmsST : std::uint8_t {
    dbisPrecoTabelado, dbisListaNegativa, dbisListaPositiva, dbisListaNeutra,
    dbisMargemValorAgregado, dbisPauta, dbisValordaOperacao
};
// clang-format on
// motDesICMS and motDesICMSST: "1" to "12", "16", "90"; "not informed" is 255, the empty code.
// clang-format off
enum class TpcnMotivoDesoneracaoICMS : std::uint8_t {
    mdiTaxi, mdiDeficienteFisico, mdiProdutorAgropecuario, mdiFrotistaLocadora,
    mdiDiplomaticoConsular, mdiAmazoniaLivreComercio, mdiSuframa, mdiVendaOrgaosPublicos,
    mdiOutros, mdiDeficienteCondutor, mdiDeficienteNaoCondutor, mdiOrgaoFomento,
    mdiOlimpiadaRio2016, mdiSolicitadoFisco
};
// clang-format on
// "Not informed" (255) must stay outside the declared members of both.
static_assert(static_cast<int>(TpcnDeterminacaoBaseIcmsST::dbisValordaOperacao) == 6, "modBCST: members 0 to 6");
static_assert(static_cast<int>(TpcnMotivoDesoneracaoICMS::mdiSolicitadoFisco) == 13, "motDesICMS: members 0 to 13");
// indDeduzDeson: empty, "1" yes, "0" no.
enum class TIndicadorEx : std::uint8_t { tieNenhum, tieSim, tieNao };
// motRedAdRem: "1", "9".
enum class TmotRedAdRem : std::uint8_t { motTranspColetivo, motOutros };
// indSomaPISST / indSomaCOFINSST: empty, "0", "1".
enum class TIndSomaPISST : std::uint8_t { ispNenhum, ispPISSTNaoCompoe, ispPISSTCompoe };
enum class TIndSomaCOFINSST : std::uint8_t { iscNenhum, iscCOFINSSTNaoCompoe, iscCOFINSSTCompoe };
// cSitTrib of ISSQN: empty, "N", "R", "S", "I".
// clang-format off
enum class TpcnISSQNcSitTrib : std::uint8_t {
    ISSQNcSitTribVazio, ISSQNcSitTribNORMAL, ISSQNcSitTribRETIDA, ISSQNcSitTribSUBSTITUTA,
    ISSQNcSitTribISENTA
};
// clang-format on
// indISS: "1" to "7".
// clang-format off
enum class TpcnindISS : std::uint8_t {
    iiExigivel, iiNaoIncidencia, iiIsencao, iiExportacao, iiImunidade,
    iiExigSuspDecisaoJudicial, iiExigSuspProcessoAdm
};
// clang-format on
// indIncentivo: "1" yes, "2" no.
enum class TpcnindIncentivo : std::uint8_t { iiSim, iiNao };
// cRegTrib: "1" to "6" in member order, and "0" for RTISSNenhum, the last member but the
// first row (so also the reading fallback).
// clang-format off
enum class TpcnRegTribISSQN : std::uint8_t {
    RTISSMicroempresaMunicipal, RTISSEstimativa, RTISSSociedadeProfissionais, RTISSCooperativa,
    RTISSMEI, RTISSMEEPP, RTISSNenhum
};
// clang-format on

std::string OrigToStr(TpcnOrigemMercadoria t);
TpcnOrigemMercadoria StrToOrig(bool& ok, std::string_view s);
std::string modBCToStr(TpcnDeterminacaoBaseIcms t);
TpcnDeterminacaoBaseIcms StrTomodBC(bool& ok, std::string_view s);
std::string modBCSTToStr(TpcnDeterminacaoBaseIcmsST t);
TpcnDeterminacaoBaseIcmsST StrTomodBCST(bool& ok, std::string_view s);
std::string motDesICMSToStr(TpcnMotivoDesoneracaoICMS t);
TpcnMotivoDesoneracaoICMS StrTomotDesICMS(bool& ok, std::string_view s);
std::string TIndicadorExToStr(TIndicadorEx t);
TIndicadorEx StrToTIndicadorEx(bool& ok, std::string_view s);
std::string motRedAdRemToStr(TmotRedAdRem t);
TmotRedAdRem StrTomotRedAdRem(bool& ok, std::string_view s);
std::string indSomaPISSTToStr(TIndSomaPISST t);
TIndSomaPISST StrToindSomaPISST(bool& ok, std::string_view s);
std::string indSomaCOFINSSTToStr(TIndSomaCOFINSST t);
TIndSomaCOFINSST StrToindSomaCOFINSST(bool& ok, std::string_view s);
std::string ISSQNcSitTribToStr(TpcnISSQNcSitTrib t);
TpcnISSQNcSitTrib StrToISSQNcSitTrib(bool& ok, std::string_view s);
std::string indISSToStr(TpcnindISS t);
TpcnindISS StrToindISS(bool& ok, std::string_view s);
std::string indIncentivoToStr(TpcnindIncentivo t);
TpcnindIncentivo StrToindIncentivo(bool& ok, std::string_view s);
std::string RegTribISSQNToStr(TpcnRegTribISSQN t);
TpcnRegTribISSQN StrToRegTribISSQN(bool& ok, std::string_view s);

// ---- ICMS situation of the normal regime ----------------------------------------------------
// clang-format off
enum class TpcnCSTIcms : std::uint8_t {
    cst00, cst10, cst20, cst30, cst40, cst41, cst45, cst50, cst51, cst60, cst70, cst80, cst81,
    cst90, cstPart10, cstPart90, cstRep41, cstVazio, cstICMSOutraUF, cstICMSSN, cstRep60, cst02,
    cst15, cst53, cst61, cst01, cst12, cst13, cst14, cst21, cst72, cst73, cst74
};
// clang-format on

// The layout's two-digit CST: the sharing (Part), substitution (Rep) and other-state members
// write the CST of their layout group ("10", "90", "41", "60", "90").
std::string CSTICMSToStr(TpcnCSTIcms t);
// Reads with a table of its own, where those five members have composite codes ("10part",
// "90part", "41rep", "60rep", "91"), so that every code reads back to one member.
TpcnCSTIcms StrToCSTICMS(bool& ok, std::string_view s);
// The code StrToCSTICMS reads back as the same member: the layout's CST, or for those five
// members their composite code. For texts that must carry the member itself, not its group.
std::string CSTICMSToStrLeitura(TpcnCSTIcms t);
// The position suffix of the member's ICMS group ("02" for ICMS00, "10a" for ICMSPart, ...);
// the writer prefixes "N" to form the group's ID.
std::string CSTICMSToStrTagPos(TpcnCSTIcms t);

// ---- ICMS situation of the simplified regime ------------------------------------------------
// clang-format off
enum class TpcnCSOSNIcms : std::uint8_t {
    csosnVazio, csosn101, csosn102, csosn103, csosn201, csosn202, csosn203, csosn300, csosn400,
    csosn500, csosn900
};
// clang-format on

std::string CSOSNIcmsToStr(TpcnCSOSNIcms t);
TpcnCSOSNIcms StrToCSOSNIcms(bool& ok, std::string_view s);
// The CSOSN of the group that carries the member (the group is "ICMSSN" followed by it):
// 102 also serves 103, 300 and 400; 202 also serves 203.
std::string CSOSNToStrTagPos(TpcnCSOSNIcms t);
// That group's ID suffix ("10c" ... "10h"); the writer prefixes "N".
std::string CSOSNToStrID(TpcnCSOSNIcms t);

// ---- IPI, PIS and COFINS situations ---------------------------------------------------------
// Each member's code is the two digits of its name, so one list gives both; the lists are
// in declared order, which is also the row order (the first row is the reading fallback).
#define ZORI_CST_IPI_LIST(X) X(00) X(49) X(50) X(99) X(01) X(02) X(03) X(04) X(05) X(51) X(52) X(53) X(54) X(55)
// clang-format off
#define ZORI_CST_PIS_COFINS_LIST(X)                                                        \
    X(01) X(02) X(03) X(04) X(05) X(06) X(07) X(08) X(09)                                  \
    X(49) X(50) X(51) X(52) X(53) X(54) X(55) X(56)                                        \
    X(60) X(61) X(62) X(63) X(64) X(65) X(66) X(67)                                        \
    X(70) X(71) X(72) X(73) X(74) X(75) X(98) X(99)
// clang-format on

#define ZORI_MEMBRO_IPI(n) ipi##n,
#define ZORI_MEMBRO_PIS(n) pis##n,
#define ZORI_MEMBRO_COFINS(n) cof##n,
enum class TpcnCstIpi : std::uint8_t { ZORI_CST_IPI_LIST(ZORI_MEMBRO_IPI) };
enum class TpcnCstPis : std::uint8_t { ZORI_CST_PIS_COFINS_LIST(ZORI_MEMBRO_PIS) };
enum class TpcnCstCofins : std::uint8_t { ZORI_CST_PIS_COFINS_LIST(ZORI_MEMBRO_COFINS) };
#undef ZORI_MEMBRO_IPI
#undef ZORI_MEMBRO_PIS
#undef ZORI_MEMBRO_COFINS

std::string CSTIPIToStr(TpcnCstIpi t);
TpcnCstIpi StrToCSTIPI(bool& ok, std::string_view s);
std::string CSTPISToStr(TpcnCstPis t);
TpcnCstPis StrToCSTPIS(bool& ok, std::string_view s);
std::string CSTCOFINSToStr(TpcnCstCofins t);
TpcnCstCofins StrToCSTCOFINS(bool& ok, std::string_view s);

}  // namespace zori
