#pragma once
// The one cancellation event of a coupon, sent with its date on the authority's clock
// (DataDoEvento). A date the authority refuses (577, 578, 579: EhDataRecusadaPeloRelogio) is
// made anew from the gap its answer gave, and the event is sent once more; refused again, the
// clock of this computer is wrong in a way the measured gap does not mend: nothing is written,
// one log line names the gap, and the cycle sends no further sale
// (TContextoCupom::DataRecusadaDeNovo). The next cycle tries again.
#include "app/cupom/consulta/PedidoCancelamento.h"
#include "app/cupom/contexto/ContextoCupom.h"

namespace quiravel {

// Sends Pedido, whose dhEvento is the authority's clock when it was made (AgoraNaAutoridade),
// never dated before the emission of the document it cancels plus one second (DataDoEvento;
// Emissao empty when not known). Returns the last answer: a refused date comes back only once
// it was handled as above, and the caller writes nothing for it. The failures of the event
// (IAutoridadeNFCe::Cancelar) reach the caller.
TRespostaEvento EnviarCancelamento(TContextoCupom& C, TPedidoCancelamento Pedido, zori::TDateTime Emissao);

}  // namespace quiravel
