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

// Whether a monitor working in Monitor works a coupon whose document is of the environment
// Documento (AmbienteDoDocumento). A row whose document names none (the till wrote none) may
// be production's: a homologation monitor cannot show it to be its own, and leaves it alone.
bool DoAmbiente(std::optional<zori::TpcnTipoAmbiente> Documento, zori::TpcnTipoAmbiente Monitor);

// The log line of a coupon left alone (DoAmbiente false): its document is of the environment
// Documento, or names none, while the monitor works in Monitor.
std::string TextoDeOutroAmbiente(std::optional<zori::TpcnTipoAmbiente> Documento, zori::TpcnTipoAmbiente Monitor);

}  // namespace quiravel
