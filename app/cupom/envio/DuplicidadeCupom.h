#pragma once
// The recovery of a coupon the authority refused as a duplicate. One rule for 204 and 539:
// the key the refusal concerns is consulted (204: this key; 539: the key its reason names,
// then this document under the other emission type); when the authority holds one of them
// authorised and the protocol's digest is that of a document of this sale (the one just sent,
// or a kept send of this sale), that document is written into the row with its protocol and
// number.
//
// Otherwise whose sale holds the number decides (VendaDoCupom.h), from the row that holds the
// key (or, when no row does, a kept copy of that key's authorised document):
//  - another sale: the number was given to two sales (the till numbered its next sale while a
//    renumbering's new number was not yet committed, or a restored database or a reused row
//    gave it again): this coupon is renumbered after the series' highest number and sent
//    again, unless one of the keys this sale's kept sends went under is found authorised first
//    (an earlier renumbering whose answer was lost). The new number is written into the row,
//    with the document that carries it, before that document is sent;
//  - this very sale in another row (the till wrote the sale twice), or one not shown to be
//    another: the refusal is recorded, with one log line naming the other row; a sale is never
//    authorised twice;
//  - no row and no copy shows it, and the key carries this sale's numeric code: it may be this
//    very sale sent by another monitor; nothing is written, and the next cycle looks again;
//  - nothing shows it at all: a coupon whose number lies below a number an earlier row of its
//    series holds is renumbered; any other gets the refusal recorded, with the keys in the log.
//
// Two refusals of the number speak of no duplicate and are settled here all the same:
//  - 205, the number is held denied: the key sent, the other emission type's and the kept
//    sends' keys are consulted; one found denied with the sale's document is recorded as the
//    consultation records a denial (CancelamentoNaAutoridade.h), otherwise 205 is recorded, with
//    the keys consulted in the log;
//  - 206, the number is voided (a restored database gave it to a new sale): as when another sale
//    holds the number, the sale is renumbered unless a kept send is found authorised first. A
//    voided number is never the outcome of a sale, which would be left without a document.
#include <string>

#include "app/cupom/contexto/ContextoCupom.h"

namespace quiravel {

struct TResultadoDuplicidade {
    // The row holds the authorisation, with this status ("*": the till asked to cancel it).
    bool Resolvido = false;
    std::string StatusGravado;
    // When not resolved: the refusal to record in the row (0: nothing to record) and its
    // reason, and a message for the log (empty: none).
    int CStatARegistrar = 0;
    std::string Motivo;
    std::string Mensagem;
};

// Works the coupon of C (document 0 of the collection, as the refused send left it; Recusa
// is that send). Failures of generating, signing, validating and of a consultation that
// cannot reach the authority reach the caller.
TResultadoDuplicidade ResolveDuplicidadeNFCe(TContextoCupom& C, const TRespostaEnvio& Recusa);

}  // namespace quiravel
