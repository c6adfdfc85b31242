#pragma once
// The fixed texts of the coupon work, in the form the authority, the store's tables and the
// till's sales program expect them.
#include <array>
#include <string>
#include <string_view>

#include "platform/StrUtils.h"

namespace quiravel {

// An item without a barcode, in both GTIN fields.
inline constexpr std::string_view kSemGTIN = "SEM GTIN";
// The NCM of an item whose product has no valid one.
inline constexpr std::string_view kNCMPadrao = "30045090";
// The CEST of an item when none is known and one is needed.
inline constexpr std::string_view kCESTPadrao = "1300100";
// The product tax treatment that calls for a CEST.
inline constexpr std::string_view kTributacaoST = "Substituição Tributária";
// Justification of an offline issue, of a contingency resend, of a voiding and of a
// cancellation the till did not justify itself.
inline constexpr std::string_view kJustificativaContingencia = "PROBLEMAS TECNICOS DURANTE O ENVIO";
// Description of the payments of type "Outros" (rejection 441).
inline constexpr std::string_view kDescricaoPBM = "PBM";

// Texts that mark a failure to reach the authority, searched in the failure's message in
// upper case: the HTTP stand-ins' time-out, refused connection, reset connection, unknown
// host and revocation-check numbers, a service unavailable, and the text every transport
// failure carries.
inline constexpr std::array<std::string_view, 7> kTextosFalhaTransporte{"12002 - ", "12029 - ", "12031",     "12007 - ",
                                                                        "12057 - ", "503",      "ERRO HTTP:"};

// The event batch number of a coupon's cancellation: its number plus 1974.
inline constexpr int kDeslocamentoLote = 1974;

// The decimal digits of a text, in order; every other character is dropped.
inline std::string ExtraiNumero(std::string_view texto) { return zori::OnlyNumber(texto); }

}  // namespace quiravel
