#pragma once
// The recovery of a coupon the authority refused as a duplicate. A coupon whose number lies
// below a number the till already used for an earlier row of its series is renumbered after
// the series' highest number and sent again. Otherwise the document is consulted by its key
// (204, the same key) or by the key of the other emission type (539, the same number under
// another key), and a document the authority holds authorised is written into the row.
#include <string>

#include "app/ContextoCupom.h"

namespace quiravel {

struct TResultadoDuplicidade {
    // The row holds the authorisation, with this status ("*": the till asked to cancel it).
    bool Resolvido = false;
    std::string StatusGravado;
    // When not resolved: the refusal to record in the row (0: nothing to record) and its
    // reason, or else the message for the log.
    int CStatARegistrar = 0;
    std::string Motivo;
    std::string Mensagem;
};

// Works the coupon of C (document 0 of the collection, as the refused send left it; Recusa
// is that send). Failures of generating, signing, validating and of a consultation that
// cannot reach the authority reach the caller.
TResultadoDuplicidade ResolveDuplicidadeNFCe(TContextoCupom& C, const TRespostaEnvio& Recusa);

// The numeric code of a coupon renumbered to Numero: the number plus 1974.
int CodigoNumericoRenumerado(int Numero);

}  // namespace quiravel
