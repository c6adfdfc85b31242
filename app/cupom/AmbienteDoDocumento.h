#pragma once
// The environment a coupon's document was issued for (production or homologation), as the
// document itself says. A monitor works only the coupons of its own environment: the authority
// of the other one knows nothing of them, so what it answered would be written into a row it
// does not concern (a refusal recorded, a number voided where it has no fiscal value).
#include <optional>
#include <string>
#include <string_view>

#include "model/ConversaoGeral.h"

namespace quiravel {

// The tpAmb of the document's identification group (a bare NFe or the one inside a processed
// document); nothing when the text holds no such group or no known code in it.
std::optional<zori::TpcnTipoAmbiente> AmbienteDoDocumento(std::string_view XML);

// The log line of a coupon left alone because its document is of the environment Documento
// while the monitor works in Monitor.
std::string TextoDeOutroAmbiente(zori::TpcnTipoAmbiente Documento, zori::TpcnTipoAmbiente Monitor);

}  // namespace quiravel
