#pragma once
// The rules a cancellation (110111) and a cancellation by substitution (110112) answer beyond
// those of every event: the parts of the cancelled key, the substitute's key (chNFeRef)
// against the cancelled one's, and the substitute the double authorised against the document
// it replaces (the same sale: total, ICMS, recipient, items, issued offline within two hours).
// Each is a row with the manual's id and the code it answers; the first broken decides.
#include "tests/authority/server/estado/Estado.h"
#include "tests/authority/server/regras/RegrasNFe.h"

#include <string>

namespace zori::autoridade {

struct TCancelamentoParaRegras {
    std::string chave;
    // The substitute's key and the state the event's author names (a cancellation by
    // substitution's; empty in a cancellation).
    std::string chNFeRef;
    std::string cOrgaoAutor;
    // The year now, in the key's two digits.
    int anoCorrente = 0;
    // What the double holds: its documents, and the cancelled one when it holds it.
    const TEstado* estado = nullptr;
    const TNotaAutorizada* cancelada = nullptr;
};

// A cancelled key whose state, year, month, issuer, model or number is none (614 to 619).
TRegraQuebrada RegraDaChaveCancelada(const TCancelamentoParaRegras& cancelamento);
// A substitute's key that is no key (910) or not of the cancelled one's state, issuer and
// model (911), a pair of keys not issued normally and offline (920), an author of another
// state (455).
TRegraQuebrada RegraDoPedidoDeSubstituicao(const TCancelamentoParaRegras& cancelamento);
// A substitute the double does not hold (912), cancelled (913), or of another sale (914 to 919).
TRegraQuebrada RegraDaSubstituta(const TCancelamentoParaRegras& cancelamento);

}  // namespace zori::autoridade
