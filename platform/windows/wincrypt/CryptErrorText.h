#pragma once
// The texts of the error codes of this platform's CryptoAPI layer, as the COM objects over
// it report them.
#include "platform/windows/wincrypt/WinCryptTypes.h"

#include <string>

namespace zori::wincrypt {

// The message of a code, or empty for a code without one.
std::string MensagemDoErroCrypt(DWORD Codigo);

}  // namespace zori::wincrypt
