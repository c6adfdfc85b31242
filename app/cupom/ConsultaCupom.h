#pragma once
// The settlement of a coupon of status "?", "X" or "*" by consultation: the authority is
// asked for the situation of the coupon's key; an authorised coupon is cancelled with one
// event, one the authority holds cancelled is set cancelled, and any other coupon's number
// is voided. A key that starts with "00" never reached the authority: its number is voided
// without consulting it. Accepted cancellations and voidings are kept in their record tables;
// a voiding's record is the authority's acceptance (102) and its protocol, never a refusal: a
// repeat answered 563 is recorded with the acceptance this monitor saved when its answer
// came, and otherwise marks the number voided without a record (the log says so). A number
// whose acceptance this monitor saved (matched by the number, not the voiding's ID) is never
// sent again: the saved acceptance is recorded.
//
// No number is voided while this sale may be authorised under a key the row does not hold:
// the keys the coupon's own kept sends went under (the monitor's own emission type and
// sending time; an answer lost) are consulted first, and an authorisation found there is
// written into the row with the kept document and cancelled as the row asks.
//
// The row's key is consulted as the row holds it: one that is no valid key fails the
// consultation with the component's message. Failures of loading, of the consultation and of
// the event reach the caller (the cycle logs them; the coupon is tried again at the next
// cycle). The contingency flag is not touched.
#include <string>
#include <string_view>

#include "app/cupom/ContextoCupom.h"

namespace quiravel {

class TConsultaCupom {
public:
    explicit TConsultaCupom(TContextoCupom& Contexto) : C(Contexto) {}

    // Works the coupon row the context holds, with the collection empty.
    void Executar();

private:
    // Settles the coupon by the situation of one of its kept sends' keys other than the row's
    // own (its digits); false when none of them is known to the authority, so that the number
    // may be voided.
    bool AssentarPelosEnvios(std::string_view DigitosDaLinha);
    void CancelarEnvio(const zori::TChaveAcesso& Chave, const TRespostaConsulta& Consulta);
    void Cancelar(const TRespostaConsulta& Consulta);
    void PedirCancelamento(const TRespostaConsulta& Consulta);
    void LogSemResposta(const std::string& Chave, const TRespostaConsulta& Consulta);
    void Inutilizar();
    // A number whose voiding this monitor saved accepted (the answer came, the record was not
    // written) is voided already: the row is settled with that acceptance, and true is
    // returned; false when none is saved.
    bool AssentarPelaInutilizacaoGuardada();
    void RegistrarInutilizacao(const TPedidoInutilizacao& Pedido, const std::string& ID, const std::string& XML,
                               const std::string& Protocolo);

    TContextoCupom& C;
};

}  // namespace quiravel
