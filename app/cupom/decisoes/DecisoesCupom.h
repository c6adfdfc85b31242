#pragma once
// What the coupon work does with each answer of the authority, as tables over the result
// codes: the answer to a send, the answer to a cancellation, the situation a consultation
// reports and the answer to a voiding. Nothing here talks to the authority or the database,
// so every rule is checked on its own.
#include <array>
#include <string_view>

namespace quiravel {

// The result codes with which a coupon stays in the work: none recorded (0) and the
// authority's transient faults. The three places that must agree read this one list: the
// work loop takes a row only while it holds one of them, every write of the work requires the
// row to hold one still, and an answer with one of them is never recorded in the row.
inline constexpr std::array<int, 4> kCodigosAindaTrabalhaveis{0, 108, 109, 999};
bool EhCodigoAindaTrabalhavel(int cStat);

// A failure to reach the authority: the message carries one of the transport texts (in any
// letter case).
bool EhFalhaDeTransporte(std::string_view Mensagem);
// A date the authority refused against its own clock or the document's emission: a document
// issued ahead of its clock (703) or too far behind it (704), an event dated before the
// document's emission (577), ahead of its clock (578) or too far before the authorisation of a
// document issued normally (579). The monitor sets every one of these dates (it dates the
// events, and dates a refused document anew), so none says anything of the sale and none is
// ever recorded in the row: the first is answered by a date made anew on the authority's clock
// and sent once more; one that comes back after that says that the clock of the computer that
// dated it is wrong in a way the measured gap does not mend: nothing is recorded, the cycle
// sends no further sale, and the next cycle tries again. The answer to a cancellation event
// reads this; a send's answer reads its own table (DestinoDoEnvio).
bool EhDataRecusadaPeloRelogio(int cStat);

// Which send of the coupon's work an answer came to: the first send of the sale's document;
// the one resend of that document corrected after its refusal (a TTratamentoFalha Reenviar...);
// the send under a new number, in the duplicate's recovery (DuplicidadeCupom.h).
enum class TEnvioDoCupom { Primeiro, Corrigido, Renumerado };

// What the work does with a send that failed (its message M) or that was answered with a code
// other than an authorisation (S, with the authority's reason Motivo).
enum class TTratamentoFalha {
    CanceladoNaAutoridade,      // 218, 420: the authority holds the coupon cancelled
    ReenviarComDataAtual,       // 228, 569, 703, 704: dates refused; resend dated by the authority's clock
    ReenviarPagamentoEstatico,  // 391: instant payments become static instant payments
    ReenviarDescricaoPBM,       // 441: payments "Outros" are described as "PBM"
    ReenviarComRespTec,         // 972: the technical-responsible group is asked for
    // the authority's reason speaks of a duplicate; or the number is held denied (205) or
    // voided (206): the duplicate's recovery (DuplicidadeCupom.h)
    RecuperarDuplicidade,
    // a refusal that says nothing of the sale, to the first send: one log line, nothing
    // recorded
    AguardarAutoridade,
    // a date made anew on the authority's clock and refused again: nothing recorded; the
    // suspension's own log line names the gap (TSuspensaoDosEnvios::RelogioDoComputador)
    AguardarRelogio,
    RegistrarRejeicao,  // the code recorded in the row (CSTAT and MOTIVO): see Registravel
    SomenteLog,         // the failure's message goes to the log
};

// Whether the cycle sends no further sale after the answer, and the banner's cause that says
// why; the cancellations and voidings still go, and the next cycle sends again.
enum class TSuspensaoDosEnvios {
    Nenhuma,
    // A refusal for a cause that is not the sale's (the throttle, the store's certificate, the
    // till's CSC): IAmbienteDoCupom::SuspenderEnvios, a banner naming the code and the reason.
    EnviosRecusados,
    // A date made anew on the authority's clock refused again: one log line naming the gap
    // measured (TContextoCupom::DataRecusadaDeNovo), then
    // IAmbienteDoCupom::SuspenderEnviosPeloRelogio, a banner naming this computer's clock.
    RelogioDoComputador,
};

// The till's contingency flag after a failed send.
enum class TContingencia { Manter, Elevar, Baixar };

// What a send's answer leads to, read once from it where the send is made
// (TContextoCupom::Enviar): every later step of the work reads this value, never the code.
struct TDestinoDoEnvio {
    TTratamentoFalha Tratamento = TTratamentoFalha::SomenteLog;
    // The first send's answer lowers the flag when it is handled by its code (the authority
    // answered), one that says nothing of the sale aside, and raises it when it goes only to
    // the log for a failure to reach the authority or a transient code. A corrected resend's
    // raises it for such a failure or code whatever else it leads to (the first answer lowered
    // the flag already), a date refused again aside. A renumbered send's leaves it to the
    // answers before it.
    TContingencia Contingencia = TContingencia::Manter;
    // Applied by the send itself, and only to a send that failed.
    TSuspensaoDosEnvios Suspensao = TSuspensaoDosEnvios::Nenhuma;
    // The code goes into the row (CSTAT and MOTIVO) when the work ends on this answer, by its
    // own rule or after a duplicate's recovery that settled nothing: every code from 200 on
    // that does not keep the coupon in the work (999), says something of the sale and is no
    // date refused by a clock. Otherwise the failure's message goes to the log.
    bool Registravel = false;

    bool operator==(const TDestinoDoEnvio&) const = default;
};

// The destination of an answer to Envio, from the failure's message, the authority's reason and
// its code, by one table of the answers' kinds (a row each, tried in order; a column per send).
// The duplicate rule reads the authority's own reason: a local failure's text (a reply that
// could not be saved, say) never decides that a sale is a duplicate or not. A corrected document
// is sent once: no answer to its resend leads to another correction.
TDestinoDoEnvio DestinoDoEnvio(TEnvioDoCupom Envio, std::string_view Mensagem, std::string_view Motivo, int cStat);

// A refusal of the sale's number as taken, recovered by consulting the keys it concerns.
enum class TDuplicidade {
    Nenhuma,     // any other code
    MesmaChave,  // 204: the key sent is authorised already
    OutraChave,  // 539: the number is authorised under another key, which the reason names
    // 205: the number is held denied, under the key sent or the other emission type's; the
    // consultation of the sale's keys shows the denial
    Denegada,
    // 206: the number is voided, so no key of it holds the sale; a kept send under another
    // number may, otherwise the sale takes another number
    NumeroInutilizado,
};
TDuplicidade DuplicidadeDaRecusa(int cStat);

// The authorisation codes a coupon is recorded with.
bool EhAutorizacao(int cStat);

// An answer to a consultation, an event or a voiding that says nothing about the sale: no
// answer (0), a transient fault, the authority's throttle (656 "Consumo Indevido"), or a
// refusal of the message rather than of the act (a schema, size, version, environment or
// certificate refusal: these messages are the monitor's own). The work waits on it: nothing is
// recorded, and the next cycle asks again. The till's CSC codes (462 to 464) are among them:
// only a sale's document carries a QR code, so such an answer to any other message refuses
// nothing of its act, and a cancellation or a voiding is never given up on it.
bool EhRespostaQueNadaDiz(int cStat);

// A denial of the document (110, 301, 302, 303): a final state of its number. The row records
// it (CSTAT and MOTIVO) whichever service tells it.
bool EhDenegacao(int cStat);

// The answer to a cancellation event.
enum class TDecisaoCancelamento {
    CanceladoComRegistro,  // 135, 151, 155: cancelled, the processed event is kept
    // 573, 420: the authority already holds a cancellation; 580: the event needs an authorised
    // document (the key was cancelled or denied meanwhile). Never a refusal of the row: the key
    // is consulted, and what it shows settles the row (CancelamentoNaAutoridade.h).
    ConfirmarPorConsulta,
    RegistrarRejeicao,  // a refusal, lateness (501, 770) included: CSTAT and MOTIVO
    Aguardar,           // an answer that says nothing, or 912: nothing is written; tried again later
    // 577, 578, 579: the event's date refused (EhDataRecusadaPeloRelogio): sent once more dated
    // anew; refused again, nothing is written (see CancelamentoDatado.h)
    DataRecusada,
};
TDecisaoCancelamento RespostaDoCancelamento(int cStat);

// What the consultation of one key says about the sale, in three kinds beside the final states
// of the key. The situation decides before the protocol beside it: a document cancelled late
// is answered 151 with its authorisation's protocol (100).
enum class TSituacaoConsulta {
    JaCancelado,  // situation 101, 151 or 155, or protocol 151 or 155: the key is cancelled
    Denegado,     // situation or protocol 110, 301, 302, 303: the key is denied
    Autorizado,   // otherwise protocol 100 or 150: the key is authorised
    // Not held under this key: 217, and the refusals of the key itself (its state, its check
    // digit, its other parts). Another key of the sale may still be held.
    NaoConsta,
    // Held under another key, which the reason names (561: another month, 562: another
    // numeric code): a candidate of its own, once checked against the sale.
    EmOutraChave,
    // Says nothing of the key (see EhRespostaQueNadaDiz), and any code this table does not
    // know: wait, one log line, nothing recorded.
    NadaDiz,
};
TSituacaoConsulta SituacaoDaConsulta(int cStat, int cStatProtocolo);

// The answer to a voiding of a number.
enum class TDecisaoInutilizacao {
    InutilizadoComRegistro,  // 135, 102: voided, the processed voiding is kept
    // 563: an earlier request voided this very range; its answer is the record, when this
    // monitor saved it (a refusal is never kept as the voiding's record)
    PedidoRepetido,
    Inutilizado,  // 206, 256: the number was already voided
    // 241: the number is used, under a key the work did not find held; a fact about the
    // number, not an outcome of the row (see TConsultaCupom)
    NumeroUsado,
    RegistrarRejeicao,  // any other refusal: CSTAT and MOTIVO
    SomenteLog,         // an answer that says nothing: the call's message goes to the log
};
TDecisaoInutilizacao RespostaDaInutilizacao(int cStat);

}  // namespace quiravel
