/*
 * Converts the item tax codes between their enum members and the document's text, with one
 * compile-time table per code. Simple codes have a hand-written table that serves both directions.
 * The ICMS, CSOSN, IPI, PIS and COFINS tables are expanded from row lists, so the tables drawn
 * from one list cannot drift apart. Row macros pick the column each table needs, and
 * static_asserts check the row counts. The conversion macros at the end bind each table to the
 * functions the header declares. Row order matters, because the first row is also what an unknown
 * text reads as.
 */
#include "model/ConversaoImpostos.h"

#include <algorithm>

namespace zori {
namespace {

using enum TpcnOrigemMercadoria;
using enum TpcnDeterminacaoBaseIcms;
using enum TpcnDeterminacaoBaseIcmsST;
using enum TpcnMotivoDesoneracaoICMS;
using enum TIndicadorEx;
using enum TmotRedAdRem;
using enum TIndSomaPISST;
using enum TIndSomaCOFINSST;
using enum TpcnISSQNcSitTrib;
using enum TpcnindISS;
using enum TpcnindIncentivo;
using enum TpcnRegTribISSQN;
using enum TpcnCSTIcms;
using enum TpcnCSOSNIcms;

// clang-format off
constexpr auto cOrig = TabelaDeCodigos<TpcnOrigemMercadoria>({
    {"0", oeNacional}, {"1", oeEstrangeiraImportacaoDireta}, {"2", oeEstrangeiraAdquiridaBrasil},
    {"3", oeNacionalConteudoImportacaoSuperior40}, {"4", oeNacionalProcessosBasicos},
    {"5", oeNacionalConteudoImportacaoInferiorIgual40}, {"6", oeEstrangeiraImportacaoDiretaSemSimilar},
    {"7", oeEstrangeiraAdquiridaBrasilSemSimilar}, {"8", oeNacionalConteudoImportacaoSuperior70},
    {"9", oeReservadoParaUsoFuturo}, {"", oeVazio},
});
// clang-format on

// clang-format off
constexpr auto cModBC = TabelaDeCodigos<TpcnDeterminacaoBaseIcms>({
    {"0", dbiMargemValorAgregado}, {"1", dbiPauta}, {"2", dbiPrecoTabelado},
    {"3", dbiValorOperacao}, {"", dbiNenhum},
});
// clang-format on

// clang-format off
constexpr auto cModBCST = TabelaDeCodigos<TpcnDeterminacaoBaseIcmsST>({
    {"0", dbisPrecoTabelado}, {"1", dbisListaNegativa}, {"2", dbisListaPositiva},
    {"3", dbisListaNeutra}, {"4", dbisMargemValorAgregado}, {"5", dbisPauta},
    {"6", dbisValordaOperacao}, {"", EnumeradoNaoInformado<TpcnDeterminacaoBaseIcmsST>},
});
// clang-format on

// clang-format off
constexpr auto cMotDesICMS = TabelaDeCodigos<TpcnMotivoDesoneracaoICMS>({
    {"1", mdiTaxi}, {"2", mdiDeficienteFisico}, {"3", mdiProdutorAgropecuario},
    {"4", mdiFrotistaLocadora}, {"5", mdiDiplomaticoConsular}, {"6", mdiAmazoniaLivreComercio},
    {"7", mdiSuframa}, {"8", mdiVendaOrgaosPublicos}, {"9", mdiOutros},
    {"10", mdiDeficienteCondutor}, {"11", mdiDeficienteNaoCondutor}, {"12", mdiOrgaoFomento},
    {"16", mdiOlimpiadaRio2016}, {"90", mdiSolicitadoFisco},
    {"", EnumeradoNaoInformado<TpcnMotivoDesoneracaoICMS>},
});
// clang-format on

constexpr auto cIndicadorEx = TabelaDeCodigos<TIndicadorEx>({{"", tieNenhum}, {"1", tieSim}, {"0", tieNao}});

// No row has the empty code here, unlike in cIndicadorEx, so an empty text matches neither member.
constexpr auto cMotRedAdRem = TabelaDeCodigos<TmotRedAdRem>({{"1", motTranspColetivo}, {"9", motOutros}});

// clang-format off
constexpr auto cIndSomaPISST = TabelaDeCodigos<TIndSomaPISST>({
    {"", ispNenhum}, {"0", ispPISSTNaoCompoe}, {"1", ispPISSTCompoe},
});
// clang-format on

// clang-format off
constexpr auto cIndSomaCOFINSST = TabelaDeCodigos<TIndSomaCOFINSST>({
    {"", iscNenhum}, {"0", iscCOFINSSTNaoCompoe}, {"1", iscCOFINSSTCompoe},
});
// clang-format on

// clang-format off
constexpr auto cISSQNcSitTrib = TabelaDeCodigos<TpcnISSQNcSitTrib>({
    {"", ISSQNcSitTribVazio}, {"N", ISSQNcSitTribNORMAL}, {"R", ISSQNcSitTribRETIDA},
    {"S", ISSQNcSitTribSUBSTITUTA}, {"I", ISSQNcSitTribISENTA},
});
// clang-format on

// clang-format off
constexpr auto cIndISS = TabelaDeCodigos<TpcnindISS>({
    {"1", iiExigivel}, {"2", iiNaoIncidencia}, {"3", iiIsencao}, {"4", iiExportacao},
    {"5", iiImunidade}, {"6", iiExigSuspDecisaoJudicial}, {"7", iiExigSuspProcessoAdm},
});
// clang-format on

constexpr auto cIndIncentivo = TabelaDeCodigos<TpcnindIncentivo>({{"1", iiSim}, {"2", iiNao}});

// clang-format off
constexpr auto cRegTribISSQN = TabelaDeCodigos<TpcnRegTribISSQN>({
    {"0", RTISSNenhum}, {"1", RTISSMicroempresaMunicipal}, {"2", RTISSEstimativa},
    {"3", RTISSSociedadeProfissionais}, {"4", RTISSCooperativa}, {"5", RTISSMEI}, {"6", RTISSMEEPP},
});
// clang-format on

// ---- ICMS CST, one line per row: member, code written, code read, group position.
// Written and read codes differ only for the five members that share the CST of a layout
// group; the reading table gives them composite codes so every code reads back to one
// member. An empty group position means the member has no group of its own (a writing-only
// table gives the empty text either way). cst01 ... cst74 have no row at all.
// clang-format off
#define ZORI_CST_ICMS_LIST(X)                                                   \
    X(cstVazio, "", "", "")                                                     \
    X(cst00, "00", "00", "02") X(cst10, "10", "10", "03") X(cst20, "20", "20", "04") \
    X(cst30, "30", "30", "05") X(cst40, "40", "40", "06") X(cst41, "41", "41", "06") \
    X(cst45, "45", "45", "")   X(cst50, "50", "50", "06") X(cst51, "51", "51", "07") \
    X(cst60, "60", "60", "08") X(cst70, "70", "70", "09") X(cst80, "80", "80", "10") \
    X(cst81, "81", "81", "11") X(cst90, "90", "90", "12")                       \
    X(cstICMSOutraUF, "90", "91", "")                                           \
    X(cstICMSSN, "SN", "SN", "")                                                \
    X(cstPart10, "10", "10part", "10a") X(cstPart90, "90", "90part", "10a")     \
    X(cstRep41, "41", "41rep", "10b")   X(cstRep60, "60", "60rep", "10b")       \
    X(cst02, "02", "02", "13") X(cst15, "15", "15", "14") X(cst53, "53", "53", "15") \
    X(cst61, "61", "61", "16")
// clang-format on

#define ZORI_ESCRITA(m, escrita, leitura, pos) {escrita, m},
// Takes the third column, the only one in which the codes of all rows differ: cst10 gives "10" and
// cstPart10 gives "10part".
#define ZORI_LEITURA(m, escrita, leitura, pos) {leitura, m},
// Takes the fourth column. Positions repeat, as "06" does for cst40, cst41 and cst50, so a table
// built from them can be written from but cannot identify a member when read.
#define ZORI_POSICAO(m, escrita, leitura, pos) {pos, m},
// Used only for writing. The code "90" stands here for cst90, cstICMSOutraUF and cstPart90, so
// reading from this table could not tell the three apart.
constexpr auto cCSTICMSEscrita = TabelaDeCodigos<TpcnCSTIcms>({ZORI_CST_ICMS_LIST(ZORI_ESCRITA)});
// Serves both StrToCSTICMS and CSTICMSToStrLeitura, which is why the two round-trip: cstRep60
// becomes "60rep" and reads back as cstRep60. Through the layout's code it becomes "60", which
// reads as cst60.
constexpr auto cCSTICMSLeitura = TabelaDeCodigos<TpcnCSTIcms>({ZORI_CST_ICMS_LIST(ZORI_LEITURA)});
// Gives the group position by member, for example "02" for cst00 and "10b" for both cstRep41 and
// cstRep60.
constexpr auto cCSTICMSTagPos = TabelaDeCodigos<TpcnCSTIcms>({ZORI_CST_ICMS_LIST(ZORI_POSICAO)});
// Both tables come from the same list, so a new row changes both sizes and this number has to
// follow.
static_assert(cCSTICMSEscrita.size() == 25 && cCSTICMSLeitura.size() == 25);
// Of the 25 rows, four have no position: cstVazio, cst45, cstICMSOutraUF and cstICMSSN. Filling in
// or clearing a position in the list has to be matched here.
static_assert(std::count_if(cCSTICMSTagPos.begin(), cCSTICMSTagPos.end(),
                            [](const auto& linha) { return !linha.Codigo.empty(); }) == 21,
              "21 members have a group of their own");
// Checks the enum and not the tables: members run from 0 to 32, and the eight from cst01 on are
// the difference between these 33 and the 25 rows. It catches a member added before cst74 or
// removed, but not two members that trade places.
static_assert(static_cast<int>(cst74) == 32, "33 ICMS situations");

// ---- CSOSN, one line per member: code, group it is written in, that group's ID suffix.
// clang-format off
#define ZORI_CSOSN_LIST(X)                                                         \
    X(csosnVazio, "", "", "")                                                      \
    X(csosn101, "101", "101", "10c") X(csosn102, "102", "102", "10d")              \
    X(csosn103, "103", "102", "10d") X(csosn201, "201", "201", "10e")              \
    X(csosn202, "202", "202", "10f") X(csosn203, "203", "202", "10f")              \
    X(csosn300, "300", "102", "10d") X(csosn400, "400", "102", "10d")              \
    X(csosn500, "500", "500", "10g") X(csosn900, "900", "900", "10h")
// clang-format on

#define ZORI_GRUPO(m, codigo, grupo, id) {grupo, m},
// Takes the third column, the group's CSOSN, which several members share: the row of csosn300
// gives {"102", csosn300}.
#define ZORI_ID(m, codigo, grupo, id) {id, m},
// ZORI_ESCRITA fits this list too, because its rows also have four columns with the member first
// and its own code second. That is why the macro is undefined only after these tables.
constexpr auto cCSOSN = TabelaDeCodigos<TpcnCSOSNIcms>({ZORI_CSOSN_LIST(ZORI_ESCRITA)});
// Write-only, since "102" stands for four members and "202" for two. Reading a CSOSN has to go
// through cCSOSN, where each member keeps its own code.
constexpr auto cCSOSNTagPos = TabelaDeCodigos<TpcnCSOSNIcms>({ZORI_CSOSN_LIST(ZORI_GRUPO)});
// Must agree with the group column: rows with the same group carry the same suffix, as csosn202
// and csosn203 do with "202" and "10f".
constexpr auto cCSOSNID = TabelaDeCodigos<TpcnCSOSNIcms>({ZORI_CSOSN_LIST(ZORI_ID)});
// One row for each of the 11 members, csosnVazio included, so no CSOSN member is left without a
// code.
static_assert(cCSOSN.size() == 11);
#undef ZORI_ESCRITA
#undef ZORI_LEITURA
#undef ZORI_POSICAO
#undef ZORI_GRUPO
#undef ZORI_ID

// ---- IPI, PIS, COFINS: generated from the lists that also declare the members.
#define ZORI_LINHA_IPI(n) {#n, TpcnCstIpi::ipi##n},
// The number is only stringized and pasted, never evaluated, so 01 keeps its leading zero and
// yields {"01", ipi01}.
#define ZORI_LINHA_PIS(n) {#n, TpcnCstPis::pis##n},
// 08 and 09 are harmless here although they would be invalid as octal literals, because # and ##
// work on the token before it is ever read as a number.
#define ZORI_LINHA_COFINS(n) {#n, TpcnCstCofins::cof##n},
// The list starts with 00, so an unknown IPI code falls back to ipi00. Sorting the list would also
// renumber the enum members.
constexpr auto cCSTIPI = TabelaDeCodigos<TpcnCstIpi>({ZORI_CST_IPI_LIST(ZORI_LINHA_IPI)});
// Here the first row is 01, so the fallback is pis01, a real situation. Callers have to look at ok
// to tell it from a code that was read.
constexpr auto cCSTPIS = TabelaDeCodigos<TpcnCstPis>({ZORI_CST_PIS_COFINS_LIST(ZORI_LINHA_PIS)});
// Expands the same list as cCSTPIS. A code added for one tax therefore appears in the other, in
// the enum as well as in the table.
constexpr auto cCSTCOFINS = TabelaDeCodigos<TpcnCstCofins>({ZORI_CST_PIS_COFINS_LIST(ZORI_LINHA_COFINS)});
#undef ZORI_LINHA_IPI
#undef ZORI_LINHA_PIS
#undef ZORI_LINHA_COFINS

// Enum and table grow together from one list, so this guards the list itself against a lost or
// added entry.
static_assert(cCSTIPI.size() == 14);
// The rows add up as 9 (01 to 09), 8 (49 to 56), 8 (60 to 67) and 8 (70 to 75, 98 and 99).
static_assert(cCSTPIS.size() == 33 && cCSTCOFINS.size() == 33);

}  // namespace

// These stand outside the unnamed namespace so that they define the functions declared in the
// header. The two-name form uses one table for writing and reading; ICMS CST needs the one-way
// forms because its two directions use different tables.
ZORI_CONVERSAO(OrigToStr, StrToOrig, cOrig)
ZORI_CONVERSAO(modBCToStr, StrTomodBC, cModBC)
ZORI_CONVERSAO(modBCSTToStr, StrTomodBCST, cModBCST)
ZORI_CONVERSAO(motDesICMSToStr, StrTomotDesICMS, cMotDesICMS)
ZORI_CONVERSAO(TIndicadorExToStr, StrToTIndicadorEx, cIndicadorEx)
ZORI_CONVERSAO(motRedAdRemToStr, StrTomotRedAdRem, cMotRedAdRem)
ZORI_CONVERSAO(indSomaPISSTToStr, StrToindSomaPISST, cIndSomaPISST)
ZORI_CONVERSAO(indSomaCOFINSSTToStr, StrToindSomaCOFINSST, cIndSomaCOFINSST)
ZORI_CONVERSAO(ISSQNcSitTribToStr, StrToISSQNcSitTrib, cISSQNcSitTrib)
ZORI_CONVERSAO(indISSToStr, StrToindISS, cIndISS)
ZORI_CONVERSAO(indIncentivoToStr, StrToindIncentivo, cIndIncentivo)
ZORI_CONVERSAO(RegTribISSQNToStr, StrToRegTribISSQN, cRegTribISSQN)

ZORI_CONVERSAO_ESCRITA(CSTICMSToStr, cCSTICMSEscrita)
ZORI_CONVERSAO_LEITURA(StrToCSTICMS, cCSTICMSLeitura)
ZORI_CONVERSAO_ESCRITA(CSTICMSToStrLeitura, cCSTICMSLeitura)
ZORI_CONVERSAO_ESCRITA(CSTICMSToStrTagPos, cCSTICMSTagPos)

ZORI_CONVERSAO(CSOSNIcmsToStr, StrToCSOSNIcms, cCSOSN)
ZORI_CONVERSAO_ESCRITA(CSOSNToStrTagPos, cCSOSNTagPos)
ZORI_CONVERSAO_ESCRITA(CSOSNToStrID, cCSOSNID)

ZORI_CONVERSAO(CSTIPIToStr, StrToCSTIPI, cCSTIPI)
ZORI_CONVERSAO(CSTPISToStr, StrToCSTPIS, cCSTPIS)
ZORI_CONVERSAO(CSTCOFINSToStr, StrToCSTCOFINS, cCSTCOFINS)

}  // namespace zori
