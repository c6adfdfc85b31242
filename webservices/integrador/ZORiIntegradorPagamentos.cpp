// The payment validator's operations of the integrator client.
#include "webservices/integrador/ZORiIntegrador.h"

namespace zori {

// Common path of the four operations below. It bypasses Enviar: NomeMetodo, NomeComponente, the
// parameters and Respostas are neither read nor changed. The template is defined in this source
// file, so code that instantiates it belongs here too.
template <class TResposta, class TRequisicao>
std::unique_ptr<TResposta> TZORiIntegrador::EnviarAoValidador(std::string_view Operacao, TRequisicao& Requisicao) {
    auto resposta = std::make_unique<TResposta>();
    // Must come before AsXMLString, so that the text carries the number. The same number goes to
    // EnviaComando, and the caller's request keeps it afterwards.
    Requisicao.Identificador = GerarNumeroSessao();
    const std::string xml = Requisicao.AsXMLString();
    DoLog(std::string(Operacao) + "( " + xml + " )");
    // The reply reads the integrator's whole answer; the exchange's extract is not used.
    FComandoIntegrador->EnviaComando(NumeroSessao, Operacao, 0, xml);
    resposta->SetAsXMLString(FComandoIntegrador->Resposta());
    return resposta;
}

std::unique_ptr<TRespostaPagamento> TZORiIntegrador::EnviarPagamento(TEnviarPagamento& Pagamento) {
    return EnviarAoValidador<TRespostaPagamento>("EnviarPagamento", Pagamento);
}

// The operation name given here labels the log line and is passed to EnviaComando; the envelope
// text comes from the request itself.
std::unique_ptr<TRespostaStatusPagamento> TZORiIntegrador::EnviarStatusPagamento(TStatusPagamento& StatusPagamento) {
    return EnviarAoValidador<TRespostaStatusPagamento>("EnviarStatusPagamento", StatusPagamento);
}

std::unique_ptr<TRespostaVerificarStatusValidador> TZORiIntegrador::VerificarStatusValidador(
    TVerificarStatusValidador& Verificar) {
    return EnviarAoValidador<TRespostaVerificarStatusValidador>("VerificarStatusValidador", Verificar);
}

std::unique_ptr<TRetornoRespostaFiscal> TZORiIntegrador::RespostaFiscal(TRespostaFiscal& Resposta) {
    return EnviarAoValidador<TRetornoRespostaFiscal>("RespostaFiscal", Resposta);
}

}  // namespace zori
