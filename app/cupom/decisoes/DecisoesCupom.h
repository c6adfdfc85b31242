#pragma once
// What the coupon work does with each answer of the authority, as tables over the result
// codes: the failure of a send, the answer to a cancellation, the situation a consultation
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
// The authority's transient faults: the codes that keep a coupon in the work, 0 aside.
bool EhCodigoTransitorio(int cStat);
// A refusal of a send that is recorded in the row (CSTAT and MOTIVO) and takes the coupon out
// of the work: every code from 200 on that does not keep it in the work (999), says something
// of the sale (see EhEnvioQueNadaDizDaVenda) and is no date refused by a clock (see
// EhDataRecusadaPeloRelogio).
bool EhRejeicaoRegistravel(int cStat);
// A date the authority refused against its own clock or the document's emission: a document
// issued ahead of its clock (703) or too far behind it (704), an event dated before the
// document's emission (577), ahead of its clock (578) or too far before the authorisation of a
// document issued normally (579). The monitor sets every one of these dates (it dates the
// events, and dates a refused document anew), so none says anything of the sale and none is
// ever recorded in the row: the first is answered by a date made anew on the authority's clock
// and sent once more; one that comes back after that says that the clock of the computer that
// dated it is wrong in a way the measured gap does not mend: nothing is recorded, the cycle
// sends no further sale, and the next cycle tries again.
bool EhDataRecusadaPeloRelogio(int cStat);
// A refusal of a send that says nothing of the sale: the authority's throttle (656), the
// store's certificates (280 to 286, 290 to 296), the version (239), the environment (252) and
// the till's CSC (462, an id the authority does not hold; 463, an id revoked; 464, the hash:
// the monitor builds the whole QR code from the till's CSC). The next sale would meet it too:
// nothing is recorded, the cycle sends no further sale, and the next cycle tries again. The
// refusals the sale's own document can cause (the schema, the size, the encoding, the
// document's signature: 215, 225, 243, 214, 402, 404, 287, 297, 298) are not among them.
bool EhEnvioQueNadaDizDaVenda(int cStat);

// What follows a send that failed (its message M) or that was answered with a code other
// than an authorisation (S, with the authority's reason Motivo), in the order the rules are
// tried. The duplicate rule reads the authority's own reason: a local failure's text (a
// reply that could not be saved, say) never decides that a sale is a duplicate or not.
enum class TTratamentoFalha {
    CanceladoNaAutoridade,      // 218, 420: the authority holds the coupon cancelled
    ReenviarComDataAtual,       // 228, 569, 703, 704: dates refused; resend dated by the authority's clock
    ReenviarPagamentoEstatico,  // 391: instant payments become static instant payments
    ReenviarDescricaoPBM,       // 441: payments "Outros" are described as "PBM"
    ReenviarComRespTec,         // 972: the technical-responsible group is asked for
    // the message speaks of a duplicate; or the number is held denied (205) or voided (206)
    RecuperarDuplicidade,
    // a refusal that says nothing of the sale (EhEnvioQueNadaDizDaVenda): one log line,
    // nothing recorded, no further send this cycle, the contingency flag untouched
    AguardarAutoridade,
    RegistrarRejeicao,  // any other code from 200 on (EhRejeicaoRegistravel)
    SomenteLog,         // anything else: the message goes to the log
};
TTratamentoFalha TratamentoDaFalha(std::string_view Mensagem, std::string_view Motivo, int cStat);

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

// The till's contingency flag after a failed send: raised when the authority could not be
// reached or answered a transient code and nothing else handled it; lowered when the answer
// was handled by its code, one that says nothing of the sale aside; otherwise left as it is.
enum class TContingencia { Manter, Elevar, Baixar };
TContingencia ContingenciaDaFalha(std::string_view Mensagem, std::string_view Motivo, int cStat);

// The authorisation codes a coupon is recorded with.
bool EhAutorizacao(int cStat);

// An answer to a consultation, an event or a voiding that says nothing about the sale: no
// answer (0), a transient fault, the authority's throttle (656 "Consumo Indevido"), or a
// refusal of the message rather than of the act (a schema, size, version, environment or
// certificate refusal: these messages are the monitor's own). The work waits on it: nothing is
// recorded, and the next cycle asks again.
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
