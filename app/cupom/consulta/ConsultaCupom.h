#pragma once
// The settlement of a coupon of status "?", "X" or "*" by consultation: the authority is
// asked where it holds the row's sale (BuscaDaVenda.h); a sale held authorised under a key that
// comes with its document is cancelled with one event, one held cancelled is set cancelled,
// one held denied records the denial (a final state of the number), and only when no
// candidate is held at all is the number voided. Accepted cancellations and
// voidings are kept in their record tables; a voiding's record is the authority's acceptance
// (102) and its protocol, never a refusal: a repeat answered 563 is recorded with the
// acceptance this monitor saved when its answer came, and otherwise marks the number voided
// without a record (the log says so). A number whose acceptance this monitor saved
// (matched by the number, not the voiding's ID) is never sent again: the saved acceptance is
// recorded.
//
// An answer that says nothing (656, 215, a transient fault, a code the table does not know)
// settles nothing: one log line, nothing recorded, the next cycle asks again; but a row that
// holds its own authorised document and protocol is cancelled all the same, since the event
// needs nothing a consultation gives and its window does not wait. A candidate held
// whose document cannot be shown to be the sale's (another till's monitor sent it; the number
// was given to two sales) is neither voided nor cancelled: the monitor holding the document
// settles it; once its cancellation window is past on the authority's clock, the row records
// 241 with a reason naming the key, so it shows among the coupons with errors.
//
// A voiding refused 241 (the number is used, under a key this monitor did not find) is a fact
// about the number, kept beside the program: no further voiding is sent for it, nothing is
// written while the sale could still be cancelled, and once the window is past (reckoned from
// the first 241) the row records 241 with a reason saying so.
//
// Failures of loading, of a consultation and of the event reach the caller (the cycle logs
// them; the coupon is tried again at the next cycle). The contingency flag is not touched.
#include <optional>
#include <string>

#include "app/cupom/contexto/ContextoCupom.h"
#include "app/cupom/venda/BuscaDaVenda.h"

namespace quiravel {

class TConsultaCupom {
public:
    explicit TConsultaCupom(TContextoCupom& Contexto) : C(Contexto) {}

    // Works the coupon row the context holds, with the collection empty.
    void Executar();

private:
    // A candidate with the sale's document is authorised: the row takes the authorised
    // document when the protocol's digest is the row's or a kept send's, then the sale is
    // cancelled as the row asks.
    void Cancelar(const TCandidato& Candidato, const TRespostaConsulta& Consulta);
    void Cancelado(const TCandidato& Candidato, const TRespostaConsulta& Consulta);
    void PedirCancelamento(const TRespostaConsulta& Consulta);
    // The authorisation the row holds of its own document: its key is the row's CHAVENFE, its
    // protocol the row's PROTOCOLO, and the protocol's digest the document's own (as the
    // consultation would answer it); nothing when the row does not hold one.
    std::optional<TRespostaConsulta> ProtocoloDaLinha() const;
    // The consultation said nothing (its answer was logged): a row that holds its own
    // authorised document and protocol is cancelled all the same, since the event needs
    // nothing the consultation gives and its window does not wait; any other row waits, and so
    // does one whose cancellation the authority answered it holds already
    // (IAmbienteDoCupom::CancelamentoJaNaAutoridade): another event would meet the same answer.
    void CancelarPeloProtocoloDaLinha();
    // The emission of the collection's document when it is the key's, for the event's date;
    // empty otherwise.
    zori::TDateTime EmissaoDoDocumento(const zori::TChaveAcesso& Chave) const;
    void NaoMostrada(const TCandidato& Candidato, const TRespostaConsulta& Consulta);
    void Inutilizar();
    // A number whose voiding this monitor saved accepted (the answer came, the record was not
    // written) is voided already: the row is settled with that acceptance, and true is
    // returned; false when none is saved.
    bool AssentarPelaInutilizacaoGuardada();
    // Usado: when the authority answered the first 241; HoraDaResposta: the instant of the
    // answer in hand, empty when the number was not asked again.
    void NumeroUsado(const TNumeroDaSerie& Numero, const TNumeroUsado& Usado, zori::TDateTime HoraDaResposta);
    void RegistrarInutilizacao(const TPedidoInutilizacao& Pedido, const std::string& ID, const std::string& XML,
                               const std::string& Protocolo);
    // The candidate is the key the row holds in CHAVENFE.
    bool DaLinha(const zori::TChaveAcesso& Chave) const;
    std::string NumeroDoCupom() const;

    TContextoCupom& C;
};

}  // namespace quiravel
