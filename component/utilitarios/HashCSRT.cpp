/*
 * Joins the CSRT and the access key in that order and encodes the raw digest, not its hexadecimal
 * text.
 */
#include "component/utilitarios/HashCSRT.h"

#include "component/utilitarios/Sha1Windows1252.h"
#include "platform/Base64.h"

namespace zori::dfeutil {

std::string CalcularHashCSRT(std::string_view aCSRT, std::string_view aChave) {
    return EncodeBase64(Sha1Windows1252(std::string(aCSRT) + std::string(aChave)));
}

}  // namespace zori::dfeutil
