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
// A refusal that is recorded in the row (CSTAT and MOTIVO) and takes the coupon out of the
// work: every code from 200 on that does not keep it in the work (999).
bool EhRejeicaoRegistravel(int cStat);

// What follows a send that failed (its message M) or that was answered with a code other
// than an authorisation (S, with the authority's reason Motivo), in the order the rules are
// tried. The duplicate rule reads the authority's own reason: a local failure's text (a
// reply that could not be saved, say) never decides that a sale is a duplicate or not.
enum class TTratamentoFalha {
    CanceladoNaAutoridade,      // 218, 420: the authority holds the coupon cancelled
    ReenviarComDataAtual,       // 228, 569, 704: dates too old; resend dated now in contingency
    ReenviarPagamentoEstatico,  // 391: instant payments become static instant payments
    ReenviarDescricaoPBM,       // 441: payments "Outros" are described as "PBM"
    ReenviarComRespTec,         // 972: the technical-responsible group is asked for
    RecuperarDuplicidade,       // the message speaks of a duplicate
    RegistrarRejeicao,          // any other code from 200 on, 999 aside
    SomenteLog,                 // anything else: the message goes to the log
};
TTratamentoFalha TratamentoDaFalha(std::string_view Mensagem, std::string_view Motivo, int cStat);

// A refusal as a duplicate, recovered by consulting the key it concerns.
enum class TDuplicidade {
    Nenhuma,     // any other code
    MesmaChave,  // 204: the key sent is authorised already
    OutraChave,  // 539: the number is authorised under another key, which the reason names
};
TDuplicidade DuplicidadeDaRecusa(int cStat);

// The till's contingency flag after a failed send: raised when the authority could not be
// reached or answered a transient code and nothing else handled it; lowered when the answer
// was handled by its code; otherwise left as it is.
enum class TContingencia { Manter, Elevar, Baixar };
TContingencia ContingenciaDaFalha(std::string_view Mensagem, std::string_view Motivo, int cStat);

// The authorisation codes a coupon is recorded with.
bool EhAutorizacao(int cStat);

// An answer that says nothing about the sale: no answer (0), a transient fault, the
// authority's throttle (656 "Consumo Indevido"), or a refusal of the message rather than of
// the act (a schema, size, version, environment or certificate refusal). The work waits on
// it: nothing is recorded, and the next cycle asks again.
bool EhRespostaQueNadaDiz(int cStat);

// The answer to a cancellation event.
enum class TDecisaoCancelamento {
    CanceladoComRegistro,  // 135, 151, 155: cancelled, the processed event is kept
    Cancelado,             // 573, 420: the authority already holds the cancellation
    RegistrarRejeicao,     // a refusal, lateness (501, 770) included: CSTAT and MOTIVO
    Aguardar,              // an answer that says nothing, or 912: nothing is written; tried again later
};
TDecisaoCancelamento RespostaDoCancelamento(int cStat);

// What the consultation of one key says about the sale, in three kinds beside the two
// answers that settle it.
enum class TSituacaoConsulta {
    JaCancelado,  // situation 101 or protocol 151, 155: the key is cancelled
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
