#pragma once
// The readers of the payment validator's texts. A reader clears the object it points to
// (which must outlive it), then reads fields by tag anywhere in the text, tags compared
// without regard to case; an absent field reads as empty text or zero. The answers' readers
// end with the integrator's status block (TIntegradorResposta).
#include <string_view>

#include "collection/Leitor.h"
#include "webservices/integrador/ValidadorPagamentoMensagens.h"

namespace zori {

// Reads one object. The objects it reads:
//  - TEnviarPagamento, in its flat form (<identificador>, <chaveAcessoValidador>, ...): the
//    session, the five texts and the two values; a missing or non-numeric identificador
//    reads as 0;
//  - TRespostaPagamento and TRespostaVerificarStatusValidador: their fields and "retorno";
//  - TRespostaStatusPagamento and TRetornoRespostaFiscal: a text that mentions neither
//    "retorno" nor "Integrador" (in any case) is the validator's bare answer and becomes
//    Retorno (IdRespostaFiscal) whole; otherwise that field is read from "retorno".
// LerXml always succeeds.
template <class TObjeto>
class TValidadorPagamentoR {
public:
    explicit TValidadorPagamentoR(TObjeto& AObjeto) : FObjeto(AObjeto) {}
    bool LerXml(std::string_view Texto);

private:
    TLeitor FLeitor;
    TObjeto& FObjeto;
};

// clang-format off
template <> bool TValidadorPagamentoR<TEnviarPagamento>::LerXml(std::string_view Texto);
template <> bool TValidadorPagamentoR<TRespostaPagamento>::LerXml(std::string_view Texto);
template <> bool TValidadorPagamentoR<TRespostaStatusPagamento>::LerXml(std::string_view Texto);
template <> bool TValidadorPagamentoR<TRespostaVerificarStatusValidador>::LerXml(std::string_view Texto);
template <> bool TValidadorPagamentoR<TRetornoRespostaFiscal>::LerXml(std::string_view Texto);
// clang-format on

using TEnviarPagamentoR = TValidadorPagamentoR<TEnviarPagamento>;
using TRespostaPagamentoR = TValidadorPagamentoR<TRespostaPagamento>;
using TRespostaStatusPagamentoR = TValidadorPagamentoR<TRespostaStatusPagamento>;
using TRespostaVerificarStatusValidadorR = TValidadorPagamentoR<TRespostaVerificarStatusValidador>;
using TRetornoRespostaFiscalR = TValidadorPagamentoR<TRetornoRespostaFiscal>;

}  // namespace zori
