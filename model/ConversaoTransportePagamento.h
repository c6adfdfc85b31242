#pragma once
// Codes of the transport and payment groups. The payment indicator indPag of each payment
// detail is the header's type (model/ConversaoGeral.h). Conversion rules: model/Conversao.h.
#include "model/Conversao.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace zori {

// modFrete: "0" to "4", and "9" for mfSemFrete.
// clang-format off
enum class TpcnModalidadeFrete : std::uint8_t {
    mfContaEmitente, mfContaDestinatario, mfContaTerceiros, mfProprioRemetente,
    mfProprioDestinatario, mfSemFrete
};
// clang-format on
// tPag: two-digit codes; the last three members ("20", "21", "22") follow "99" in the table.
// clang-format off
enum class TpcnFormaPagamento : std::uint8_t {
    fpDinheiro, fpCheque, fpCartaoCredito, fpCartaoDebito, fpCreditoLoja, fpValeAlimentacao,
    fpValeRefeicao, fpValePresente, fpValeCombustivel, fpDuplicataMercantil, fpBoletoBancario,
    fpDepositoBancario, fpPagamentoInstantaneo, fpTransfBancario, fpProgramaFidelidade,
    fpSemPagamento, fpRegimeEspecial, fpOutro, fpPagamentoInstantaneoEstatico,
    fpCreditoEmLojaPorDevolucao, fpFalhaHardware
};
// clang-format on
// tBand: "01" to "27" in member order, "99" bcOutros; "not informed" is
// EnumeradoNaoInformado (255), the empty code, and the value of a new payment detail.
// clang-format off
enum class TpcnBandeiraCartao : std::uint8_t {
    bcVisa, bcMasterCard, bcAmericanExpress, bcSorocred, bcDinersClub, bcElo, bcHipercard, bcAura,
    bcCabal, bcAlelo, bcBanesCard, bcCalCard, bcCredz, bcDiscover, bcGoodCard, bcGreenCard, bcHiper,
    bcJcB, bcMais, bcMaxVan, bcPolicard, bcRedeCompras, bcSodexo, bcValeCard, bcVerocheque, bcVR,
    bcTicket, bcOutros
};
// clang-format on
static_assert(static_cast<int>(TpcnBandeiraCartao::bcOutros) == 27, "tBand: members 0 to 27, 255 not informed");
// tpIntegra: empty, "1", "2".
enum class TtpIntegra : std::uint8_t { tiNaoInformado, tiPagIntegrado, tiPagNaoIntegrado };

std::string modFreteToStr(TpcnModalidadeFrete t);
TpcnModalidadeFrete StrTomodFrete(bool& ok, std::string_view s);
std::string FormaPagamentoToStr(TpcnFormaPagamento t);
TpcnFormaPagamento StrToFormaPagamento(bool& ok, std::string_view s);
std::string BandeiraCartaoToStr(TpcnBandeiraCartao t);
TpcnBandeiraCartao StrToBandeiraCartao(bool& ok, std::string_view s);
std::string tpIntegraToStr(TtpIntegra t);
TtpIntegra StrTotpIntegra(bool& ok, std::string_view s);

}  // namespace zori
