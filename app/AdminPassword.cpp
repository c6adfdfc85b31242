/*
 * Checks a typed password by lower-casing it, so kSenhaBanco must itself stay in lower case.
 */
#include "app/AdminPassword.h"

#include "platform/StrUtils.h"

namespace quiravel {

bool SenhaAdministradorConfere(std::string_view entrada) { return zori::LowerCase(entrada) == kSenhaBanco; }

}  // namespace quiravel
