/*
 * Ties the freight, payment, card brand and integration enums to their text codes, with one table
 * per enum feeding both the writer and the reader. Rows are matched by their code, so gaps such as
 * "05" to "10" in the payment table do no harm. The two longest tables have their row counts fixed
 * at compile time.
 */
#include "model/ConversaoTransportePagamento.h"

namespace zori {
namespace {

using enum TpcnModalidadeFrete;
using enum TpcnFormaPagamento;
using enum TpcnBandeiraCartao;
using enum TtpIntegra;

// clang-format off
constexpr auto cModFrete = TabelaDeCodigos<TpcnModalidadeFrete>({
    {"0", mfContaEmitente}, {"1", mfContaDestinatario}, {"2", mfContaTerceiros},
    {"3", mfProprioRemetente}, {"4", mfProprioDestinatario}, {"9", mfSemFrete},
});
// clang-format on

// clang-format off
constexpr auto cFormaPagamento = TabelaDeCodigos<TpcnFormaPagamento>({
    {"01", fpDinheiro}, {"02", fpCheque}, {"03", fpCartaoCredito}, {"04", fpCartaoDebito},
    {"05", fpCreditoLoja}, {"10", fpValeAlimentacao}, {"11", fpValeRefeicao}, {"12", fpValePresente},
    {"13", fpValeCombustivel}, {"14", fpDuplicataMercantil}, {"15", fpBoletoBancario},
    {"16", fpDepositoBancario}, {"17", fpPagamentoInstantaneo}, {"18", fpTransfBancario},
    {"19", fpProgramaFidelidade}, {"90", fpSemPagamento}, {"98", fpRegimeEspecial}, {"99", fpOutro},
    {"20", fpPagamentoInstantaneoEstatico}, {"21", fpCreditoEmLojaPorDevolucao}, {"22", fpFalhaHardware},
});
// clang-format on

// clang-format off
constexpr auto cBandeiraCartao = TabelaDeCodigos<TpcnBandeiraCartao>({
    {"01", bcVisa}, {"02", bcMasterCard}, {"03", bcAmericanExpress}, {"04", bcSorocred},
    {"05", bcDinersClub}, {"06", bcElo}, {"07", bcHipercard}, {"08", bcAura}, {"09", bcCabal},
    {"10", bcAlelo}, {"11", bcBanesCard}, {"12", bcCalCard}, {"13", bcCredz}, {"14", bcDiscover},
    {"15", bcGoodCard}, {"16", bcGreenCard}, {"17", bcHiper}, {"18", bcJcB}, {"19", bcMais},
    {"20", bcMaxVan}, {"21", bcPolicard}, {"22", bcRedeCompras}, {"23", bcSodexo}, {"24", bcValeCard},
    {"25", bcVerocheque}, {"26", bcVR}, {"27", bcTicket}, {"99", bcOutros},
    {"", EnumeradoNaoInformado<TpcnBandeiraCartao>},
});
// clang-format on

// clang-format off
constexpr auto cTpIntegra = TabelaDeCodigos<TtpIntegra>({
    {"", tiNaoInformado}, {"1", tiPagIntegrado}, {"2", tiPagNaoIntegrado},
});
// clang-format on

static_assert(cFormaPagamento.size() == 21);
// Members 0 to 27 give 28 rows, and the empty code for the value 255 makes 29. The assertion
// counts rows, not members, so a new brand needs its row and a new total here.
static_assert(cBandeiraCartao.size() == 29);

}  // namespace

// The place of the empty row decides the fallback. In cTpIntegra it comes first, so an unmatched
// code falls back to tiNaoInformado; in cBandeiraCartao it comes last, so an unmatched "50" falls
// back to bcVisa, while an empty text still finds its own row.
ZORI_CONVERSAO(modFreteToStr, StrTomodFrete, cModFrete)
ZORI_CONVERSAO(FormaPagamentoToStr, StrToFormaPagamento, cFormaPagamento)
ZORI_CONVERSAO(BandeiraCartaoToStr, StrToBandeiraCartao, cBandeiraCartao)
ZORI_CONVERSAO(tpIntegraToStr, StrTotpIntegra, cTpIntegra)

}  // namespace zori
