#pragma once
// The patches a coupon's document gets between loading the till's XML and generating it
// again for the authority: the emission type, the technical-responsible group, the dates in
// the states that send with the current time, the items repaired from the product tables,
// and the ICMS totals made the sums of the items.
#include "app/cupom/contexto/DadosLoja.h"
#include "app/cupom/envio/ReparoItens.h"
#include "model/NFe.h"
#include "platform/DateTime.h"

namespace quiravel {

// The maker's technical contact, which the authority asks for (rejection 972).
void PreencherRespTec(zori::TNFe& NFe);

// Patches the loaded document for sending. Agora is the moment of sending (dates in SP and
// CE); Buscar looks up an item's product by its GTIN. The signature is cleared, so the
// document must be generated and signed afterwards.
void PrepararDocumento(zori::TNFe& NFe, const TDadosLoja& Loja, zori::TDateTime Agora, const TBuscaProduto& Buscar);

}  // namespace quiravel
