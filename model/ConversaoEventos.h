#pragma once
// Event types of every document family the shared code serves, with their three views
// (event code, descriptive name, NF-e reading), the per-family registry of event-code
// readers, and the codes of the event detail fields. Conversion rules: model/Conversao.h.
#include "model/Conversao.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zori {

// One line per event type, in declared order: member, event code, descriptive name.
// The name is DoNome (the member's name without "te", first letter upper-cased), SemNome,
// or Nome("...") where it differs from the member's name. Several codes belong to two
// members of different families (110112, 110115, 110116, 110117, 240140, 240150, 240170).
#define ZORI_TP_EVENTO_LIST(X)                                    \
    X(teNaoMapeado, "-99999", DoNome)                             \
    X(teCCe, "110110", DoNome)                                    \
    X(teCancelamento, "110111", DoNome)                           \
    X(teManifDestConfirmacao, "210200", DoNome)                   \
    X(teManifDestCiencia, "210210", DoNome)                       \
    X(teManifDestDesconhecimento, "210220", DoNome)               \
    X(teManifDestOperNaoRealizada, "210240", DoNome)              \
    X(teEncerramento, "110112", DoNome)                           \
    X(teEPEC, "110113", DoNome)                                   \
    X(teInclusaoCondutor, "110114", DoNome)                       \
    X(teMultiModal, "110160", DoNome)                             \
    X(teRegistroPassagem, "310620", DoNome)                       \
    X(teRegistroPassagemBRId, "510620", DoNome)                   \
    X(teEPECNFe, "110140", DoNome)                                \
    X(teRegistroCTe, "610600", DoNome)                            \
    X(teRegistroPassagemNFeCancelado, "610501", DoNome)           \
    X(teRegistroPassagemNFeRFID, "610550", DoNome)                \
    X(teCTeCancelado, "610601", DoNome)                           \
    X(teMDFeCancelado, "610611", DoNome)                          \
    X(teVistoriaSuframa, "990900", DoNome)                        \
    X(tePedProrrog1, "111500", DoNome)                            \
    X(tePedProrrog2, "111501", DoNome)                            \
    X(teCanPedProrrog1, "111502", DoNome)                         \
    X(teCanPedProrrog2, "111503", DoNome)                         \
    X(teEventoFiscoPP1, "411500", DoNome)                         \
    X(teEventoFiscoPP2, "411501", DoNome)                         \
    X(teEventoFiscoCPP1, "411502", DoNome)                        \
    X(teEventoFiscoCPP2, "411503", DoNome)                        \
    X(teRegistroPassagemNFe, "610500", DoNome)                    \
    X(teConfInternalizacao, "990910", DoNome)                     \
    X(teCTeAutorizado, "000000", DoNome)                          \
    X(teMDFeAutorizado, "610610", DoNome)                         \
    X(tePrestDesacordo, "610110", DoNome)                         \
    X(teGTV, "110170", DoNome)                                    \
    X(teMDFeAutorizado2, "310610", DoNome)                        \
    X(teNaoEmbarque, "110115", DoNome)                            \
    X(teMDFeCancelado2, "310611", DoNome)                         \
    X(teMDFeAutorizadoComCTe, "610614", DoNome)                   \
    X(teRegPasNfeProMDFe, "610510", DoNome)                       \
    X(teRegPasNfeProMDFeCte, "610514", DoNome)                    \
    X(teRegPasAutMDFeComCte, "610554", DoNome)                    \
    X(teCancelamentoMDFeAutComCTe, "610615", DoNome)              \
    X(teAverbacaoExportacao, "790700", DoNome)                    \
    X(teAutCteComplementar, "240130", DoNome)                     \
    X(teCancCteComplementar, "240131", DoNome)                    \
    X(teCTeSubstituicao, "240140", DoNome)                        \
    X(teCTeAnulacao, "240150", DoNome)                            \
    X(teLiberacaoEPEC, "240160", DoNome)                          \
    X(teLiberacaoPrazoCanc, "240170", DoNome)                     \
    X(teAutorizadoRedespacho, "440130", DoNome)                   \
    X(teautorizadoRedespIntermed, "440140", DoNome)               \
    X(teAutorizadoSubcontratacao, "440150", DoNome)               \
    X(teautorizadoServMultimodal, "440160", DoNome)               \
    X(teCancSubst, "110112", Nome("CancelamentoPorSubstituicao")) \
    X(teAlteracaoPoltrona, "110116", DoNome)                      \
    X(teComprEntrega, "110180", SemNome)                          \
    X(teCancComprEntrega, "110181", SemNome)                      \
    X(teInclusaoDFe, "110115", SemNome)                           \
    X(teAutorizadoSubstituicao, "240140", SemNome)                \
    X(teAutorizadoAjuste, "240150", SemNome)                      \
    X(teLiberacaoPrazoCancelado, "240170", SemNome)               \
    X(tePagamentoOperacao, "110116", SemNome)                     \
    X(teExcessoBagagem, "110117", DoNome)                         \
    X(teEncerramentoFisco, "310112", DoNome)                      \
    X(teComprEntregaNFe, "110130", DoNome)                        \
    X(teCancComprEntregaNFe, "110131", DoNome)                    \
    X(teAtorInteressadoNFe, "110150", DoNome)                     \
    X(teComprEntregaCTe, "610130", DoNome)                        \
    X(teCancComprEntregaCTe, "610131", DoNome)                    \
    X(teConfirmaServMDFe, "110117", SemNome)                      \
    X(teAlteracaoPagtoServMDFe, "110118", SemNome)                \
    X(teCancPrestDesacordo, "610111", DoNome)                     \
    X(teInsucessoEntregaCTe, "110190", DoNome)                    \
    X(teCancInsucessoEntregaCTe, "110191", DoNome)                \
    X(teInsucessoEntregaNFe, "110192", SemNome)                   \
    X(teCancInsucessoEntregaNFe, "110193", SemNome)               \
    X(teConcFinanceira, "110750", DoNome)                         \
    X(teCancConcFinanceira, "110751", DoNome)

#define ZORI_TP_EVENTO_MEMBRO(membro, codigo, descricao) membro,
enum class TpcnTpEvento : std::uint8_t { ZORI_TP_EVENTO_LIST(ZORI_TP_EVENTO_MEMBRO) };
#undef ZORI_TP_EVENTO_MEMBRO

// The event code of each member, indexed by its ordinal.
#define ZORI_TP_EVENTO_CODIGO(membro, codigo, descricao) std::string_view{codigo},
inline constexpr std::array TpcnTpEventoString{ZORI_TP_EVENTO_LIST(ZORI_TP_EVENTO_CODIGO)};
#undef ZORI_TP_EVENTO_CODIGO
static_assert(TpcnTpEventoString.size() == 78);
static_assert(static_cast<int>(TpcnTpEvento::teCancConcFinanceira) == 77);

// The code written into requests ("110111" for teCancelamento); the empty text for a value
// outside the members.
std::string TpEventoToStr(TpcnTpEvento t);
// The descriptive name used for per-event folder names; empty for the members without one.
std::string TpEventoToDescStr(TpcnTpEvento t);
// Reads an NF-e event code (31 codes, all distinct: "110112" is teCancSubst). An unlisted
// code reads as teNaoMapeado with ok = false.
TpcnTpEvento StrToTpEventoNFe(bool& ok, std::string_view s);

// ---- Event-code readers per document family --------------------------------------------
using TStrToTpEvento = TpcnTpEvento (*)(bool& ok, std::string_view s);

struct TStrToTpEventoDFe {
    TStrToTpEvento StrToTpEventoMethod;
    std::string NomeDFe;  // upper-cased
};

// Adds the reader of a family (name compared without regard to ASCII case). The first
// registration of a family stays; a later one is ignored. The NF-e reader is registered
// under "NFe" before any other use of the registry.
void RegisterStrToTpEventoDFe(TStrToTpEvento AConvertProcedure, std::string_view ADFe);
// Reads an event code with the reader of the family `aDFe`. A family without a reader gives
// teNaoMapeado with ok = false.
TpcnTpEvento StrToTpEventoDFe(bool& ok, std::string_view s, std::string_view aDFe);

// ---- Event detail codes --------------------------------------------------------------------
// tpAutor: "1", "2", "3", "5", "6", "9" (reading only).
// clang-format off
enum class TpcnTipoAutor : std::uint8_t {
    taEmpresaEmitente, taEmpresaDestinataria, taEmpresa, taFisco, taRFB, taOutros
};
// clang-format on
// tpAutorizacao: "0", "1".
enum class TAutorizacao : std::uint8_t { taNaoPermite, taPermite };
// tpMotivo of a delivery failure: "1" to "4".
enum class TtpMotivo : std::uint8_t { tmNaoEncontrado, tmRecusa, tmInexistente, tmOutro };

TpcnTipoAutor StrToTipoAutor(bool& ok, std::string_view s);
std::string AutorizacaoToStr(TAutorizacao t);
TAutorizacao StrToAutorizacao(bool& ok, std::string_view s);
std::string tpMotivoToStr(TtpMotivo t);
TtpMotivo StrTotpMotivo(bool& ok, std::string_view s);

}  // namespace zori
