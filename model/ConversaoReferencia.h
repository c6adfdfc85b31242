#pragma once
// Codes of the referenced documents and processes: fiscal-printer model of a referenced
// coupon, origin and kind of act of a referenced process. Conversion rules: model/Conversao.h.
#include "model/Conversao.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace zori {

// mod of a referenced fiscal-printer coupon: empty, "2B", "2C", "2D".
enum class TpcnECFModRef : std::uint8_t { ECFModRefVazio, ECFModRef2B, ECFModRef2C, ECFModRef2D };
// indProc: "0" to "4", and "9" for ipOutros.
// clang-format off
enum class TpcnIndicadorProcesso : std::uint8_t {
    ipSEFAZ, ipJusticaFederal, ipJusticaEstadual, ipSecexRFB, ipCONFAZ, ipOutros
};
// clang-format on
// tpAto: empty, "08", "10", "12", "14", "15".
// clang-format off
enum class TtpAto : std::uint8_t {
    taNenhum, taTermoAcordo, taRegimeEspecial, taAutorizacaoEspecifica, taAjusteSNIEF, taConvenioICMS
};
// clang-format on

std::string ECFModRefToStr(TpcnECFModRef t);
TpcnECFModRef StrToECFModRef(bool& ok, std::string_view s);
std::string indProcToStr(TpcnIndicadorProcesso t);
TpcnIndicadorProcesso StrToindProc(bool& ok, std::string_view s);
std::string tpAtoToStr(TtpAto t);
TtpAto StrTotpAto(bool& ok, std::string_view s);

// The printable name of a process origin ("SEFAZ", "JUSTIÇA FEDERAL", ...) for the document
// report; the empty text for a value outside the members.
std::string indProcToDescrStr(TpcnIndicadorProcesso t);

}  // namespace zori
