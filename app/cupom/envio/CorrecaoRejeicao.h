#pragma once
// The corrections of a refused coupon that are sent again at once: each changes only what
// its rejection names.
#include "app/cupom/decisoes/DecisoesCupom.h"
#include "model/NFe.h"
#include "platform/DateTime.h"

namespace quiravel {

// True for the rejections that have a correction (dates, instant payments, payments
// "Outros", the technical-responsible group).
bool TemCorrecao(TTratamentoFalha Tratamento);

// Applies the correction of the rejection to the document; Agora dates the contingency of a
// coupon refused for its old dates. Nothing happens for a rejection without a correction.
void CorrigirDocumento(TTratamentoFalha Tratamento, zori::TNFe& NFe, zori::TDateTime Agora);

}  // namespace quiravel
