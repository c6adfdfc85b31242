#pragma once
// Codes of the NF-e component itself: web-service layouts and their service names, the
// schemas that validate each message, layout and QR-code versions, the component status,
// and the codes of the distribution and CSC-administration messages.
// Conversion rules: model/Conversao.h.
#include "model/Conversao.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace zori {

// ---- Schemas of the NF-e family --------------------------------------------------------------
// One line per schema, in declared order: the schema file stem (the member is "sch" followed
// by it) and, for an event schema, the stem of its event detail schema ("e" and the event
// code). The stem keeps the member's letter case, which is not always the file's: the schema
// lookup compares file names without regard to case.
// clang-format off
#define ZORI_SCHEMA_NFE_LIST(X)                                                          \
    X(Erro, "") X(Nfe, "") X(cancNFe, "e110111") X(InutNFe, "") X(EnvCCe, "e110110")     \
    X(EnvEventoCancNFe, "") X(EnvConfRecebto, "") X(EnvEPEC, "e110140")                  \
    X(consReciNFe, "") X(consSitNFe, "") X(consStatServ, "") X(consCad, "")              \
    X(envEvento, "") X(consNFeDest, "") X(downloadNFe, "") X(retEnviNFe, "")             \
    X(admCscNFCe, "") X(distDFeInt, "") X(eventoEPEC, "") X(CancSubst, "e110112")        \
    X(PedProrrog1, "e111500") X(PedProrrog2, "e111501") X(CanPedProrrog1, "e111502")     \
    X(CanPedProrrog2, "e111503") X(ManifDestConfirmacao, "e210200")                      \
    X(ManifDestCiencia, "e210210") X(ManifDestDesconhecimento, "e210220")                \
    X(ManifDestOperNaoRealizada, "e210240") X(CompEntrega, "e110130")                    \
    X(CancCompEntrega, "e110131") X(AtorInteressadoNFe, "e110150")                       \
    X(InsucessoEntregaNFe, "e110192") X(CancInsucessoEntregaNFe, "e110193")              \
    X(ConcFinanceira, "e110750") X(CancConcFinanceira, "e110751")
// clang-format on

#define ZORI_SCHEMA_NFE_MEMBRO(stem, evento) sch##stem,
enum class TSchemaNFe : std::uint8_t { ZORI_SCHEMA_NFE_LIST(ZORI_SCHEMA_NFE_MEMBRO) };
#undef ZORI_SCHEMA_NFE_MEMBRO
static_assert(static_cast<int>(TSchemaNFe::schCancConcFinanceira) == 34);

// The schema file stem: the member's name without "sch" ("consStatServ", "Erro").
std::string SchemaNFeToStr(TSchemaNFe t);
// The event detail schema stem ("e110111" for schcancNFe); empty for the other members.
std::string SchemaEventoToStr(TSchemaNFe t);

// ---- Web-service layouts ----------------------------------------------------------------------
// The services, one line each in declared order: member, service name (the key of the
// services address table), schema of its messages. "RecepcaoEvento" is the service of
// three layouts; it reads as the last of them, LayNFeEventoAN.
// clang-format off
#define ZORI_LAYOUT_SERVICO_LIST(X)                                       \
    X(LayNfeRecepcao, "NfeRecepcao", schNfe)                              \
    X(LayNfeRetRecepcao, "NfeRetRecepcao", schconsReciNFe)                \
    X(LayNfeCancelamento, "NfeCancelamento", schcancNFe)                  \
    X(LayNfeInutilizacao, "NfeInutilizacao", schInutNFe)                  \
    X(LayNfeConsulta, "NfeConsultaProtocolo", schconsSitNFe)              \
    X(LayNfeStatusServico, "NfeStatusServico", schconsStatServ)           \
    X(LayNfeCadastro, "NfeConsultaCadastro", schconsCad)                  \
    X(LayNFeCCe, "RecepcaoEvento", schenvEvento)                          \
    X(LayNFeEvento, "RecepcaoEvento", schenvEvento)                       \
    X(LayNFeEventoAN, "RecepcaoEvento", schenvEvento)                     \
    X(LayNFeConsNFeDest, "NfeConsultaDest", schconsNFeDest)               \
    X(LayNFeDownloadNFe, "NfeDownloadNF", schdownloadNFe)                 \
    X(LayNfeAutorizacao, "NfeAutorizacao", schNfe)                        \
    X(LayNfeRetAutorizacao, "NfeRetAutorizacao", schretEnviNFe)           \
    X(LayAdministrarCSCNFCe, "AdministrarCSCNFCe", schadmCscNFCe)         \
    X(LayDistDFeInt, "NFeDistribuicaoDFe", schdistDFeInt)                 \
    X(LayNFCeEPEC, "EventoEPEC", scheventoEPEC)
// clang-format on
// The address layouts (QR code and consultation pages): no service name, no schema.
#define ZORI_LAYOUT_ENDERECO_LIST(X) X(LayNFeURLQRCode) X(LayURLConsultaNFe) X(LayURLConsultaNFCe)

#define ZORI_LAYOUT_SERVICO_MEMBRO(membro, servico, schema) membro,
#define ZORI_LAYOUT_ENDERECO_MEMBRO(membro) membro,
enum class TLayOut : std::uint8_t {
    ZORI_LAYOUT_SERVICO_LIST(ZORI_LAYOUT_SERVICO_MEMBRO) ZORI_LAYOUT_ENDERECO_LIST(ZORI_LAYOUT_ENDERECO_MEMBRO)
};
#undef ZORI_LAYOUT_SERVICO_MEMBRO
#undef ZORI_LAYOUT_ENDERECO_MEMBRO
static_assert(static_cast<int>(TLayOut::LayURLConsultaNFCe) == 19);

// The service name, or the empty text (address layouts, values outside the members).
std::string LayOutToServico(TLayOut t);
// An unknown service name reads as LayNfeRecepcao with ok = false.
TLayOut ServicoToLayOut(bool& ok, std::string_view s);
// The schema of the layout's messages; schErro for the address layouts and beyond.
TSchemaNFe LayOutToSchema(TLayOut t);

// ---- Versions -----------------------------------------------------------------------------------
enum class TpcnVersaoDF : std::uint8_t { ve200, ve300, ve310, ve400 };
enum class TpcnVersaoQrCode : std::uint8_t { veqr000, veqr100, veqr200 };

// "2.00" ... "4.00", and 2.0 ... 4.0; the empty text and 0 outside the members.
std::string VersaoDFToStr(TpcnVersaoDF t);
double VersaoDFToDbl(TpcnVersaoDF t);
// The version whose range holds `d` (below 3.0 is ve200, a value that is no number
// included; 3.1 itself is ve310). ok is always true.
TpcnVersaoDF DblToVersaoDF(bool& ok, double d);
// "0", "1", "2", and 0, 1, 2; the empty text and 0 outside the members.
std::string VersaoQrCodeToStr(TpcnVersaoQrCode t);
double VersaoQrCodeToDbl(TpcnVersaoQrCode t);

// ---- Component status ------------------------------------------------------------------------
// clang-format off
enum class TStatusZORiNFe : std::uint8_t {
    stIdle, stNFeStatusServico, stNFeRecepcao, stNFeRetRecepcao, stNFeConsulta, stNFeCancelamento,
    stNFeInutilizacao, stNFeRecibo, stNFeCadastro, stNFeEmail, stNFeCCe, stNFeEvento,
    stConsNFeDest, stDownloadNFe, stAdmCSCNFCe, stDistDFeInt, stEnvioWebService
};
// clang-format on
static_assert(static_cast<int>(TStatusZORiNFe::stEnvioWebService) == 16, "17 component states");

// ---- Distribution and CSC-administration messages ---------------------------------------
// cSitNFe of a distributed document summary: "1" to "4" (reading only).
enum class TSituacaoDFe : std::uint8_t { snAutorizado, snDenegado, snCancelado, snEncerrado };
// modal of a transport-document event detail: "01" to "06" (reading only).
enum class TpcteModal : std::uint8_t { mdRodoviario, mdAereo, mdAquaviario, mdFerroviario, mdDutoviario, mdMultimodal };
// indOp of the CSC administration: "1" to "3".
enum class TpcnIndOperacao : std::uint8_t { ioConsultaCSC, ioNovoCSC, ioRevogaCSC };

TSituacaoDFe StrToSituacaoDFe(bool& ok, std::string_view s);
TpcteModal StrToTpModal(bool& ok, std::string_view s);
std::string IndOperacaoToStr(TpcnIndOperacao t);
TpcnIndOperacao StrToIndOperacao(bool& ok, std::string_view s);

// The schema of a document of a distribution reply, named in its schema attribute.
// clang-format off
#define ZORI_SCHEMA_DFE_LIST(X)                                                                   \
    X(resNFe) X(resEvento) X(procNFe) X(procEventoNFe) X(resCTe) X(procCTe) X(procCTeOS)           \
    X(procEventoCTe) X(resMDFe) X(procMDFe) X(procEventoMDFe) X(resBPe) X(procBPe) X(procEventoBPe) \
    X(procGTVe)
// clang-format on
#define ZORI_SCHEMA_DFE_MEMBRO(nome) sch##nome,
enum class TSchemaDFe : std::uint8_t { ZORI_SCHEMA_DFE_LIST(ZORI_SCHEMA_DFE_MEMBRO) };
#undef ZORI_SCHEMA_DFE_MEMBRO

// Reads a schema attribute such as "resNFe_v1.01.xsd": the text before the first "_",
// with "sch" put in front unless it already starts so (letter case counts there), names
// the member without regard to case. Throws EZORiException ("\"<name>\" não é um valor
// TSchemaDFe válido.") when no member has that name; this is the one conversion that throws.
TSchemaDFe StrToSchemaDFe(std::string_view s);

}  // namespace zori
