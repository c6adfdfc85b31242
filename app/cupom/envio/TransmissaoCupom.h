#pragma once
// The transmission of a coupon of status "G" (to be authorised) or "C" (to be authorised and
// then cancelled): the till's XML is loaded, patched, generated, signed, validated and sent
// as a synchronous batch of one. An authorisation is written into the row and, for a coupon
// the till asked to cancel, followed at once by its cancellation. A refusal is handled by
// its code: the contingency flag, one corrected resend, the duplicate-number recovery, a
// final status, a recorded rejection or a log line.
//
// Failures of loading, generating and signing reach the caller (the cycle logs them and the
// row stays as it was). Every other outcome ends here, with the row written or one log line.
#include "app/cupom/contexto/ContextoCupom.h"
#include "app/cupom/decisoes/DecisoesCupom.h"

namespace quiravel {

class TTransmissaoCupom {
public:
    explicit TTransmissaoCupom(TContextoCupom& Contexto) : C(Contexto) {}

    // Works the coupon row the context holds, with the collection empty.
    void Executar();

private:
    void GerarEAssinar();
    // Validates before the send: a document the schema refuses is recorded with CSTAT 1 and
    // its message, logged, and not sent.
    bool ValidarAntesDoEnvio();
    // A send's answer the authority gave on the sale, written: an authorisation or a denial.
    // False, writing nothing, for any other answer or a failure.
    bool Aceito(const TRespostaEnvio& Resposta);
    // An authorisation (100, 150): the row written, the flag lowered, and the cancellation
    // asked for when the row then stands "*".
    void Autorizado(const TRespostaEnvio& Resposta);
    void CancelarImediatamente();
    // A denial (110, 301, 302, 303): a final state of the number, recorded as CSTAT and MOTIVO;
    // the flag lowered, since the authority answered.
    void Denegado(const TRespostaEnvio& Resposta);
    // A failed send's answer, the first send's or its corrected resend's, handled as its
    // destination says (TRespostaEnvio::Destino): the flag, then the work.
    void TratarFalha(const TRespostaEnvio& Resposta);
    // Corrects the document for the first answer and sends it once more.
    void ReenviarCorrigido(TTratamentoFalha Correcao);
    void RecuperarDuplicidade(const TRespostaEnvio& Resposta);
    void AplicarContingencia(TContingencia Contingencia);
    // The flag switched after the authority's answer, a failure of the switch only logged: it
    // never keeps an authorisation from its row, nor hides why a cancellation failed.
    void BaixarContingencia();
    void ElevarContingencia();
    void Log(const std::string& Mensagem);

    TContextoCupom& C;
};

}  // namespace quiravel
