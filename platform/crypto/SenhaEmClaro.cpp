#include "platform/crypto/SenhaEmClaro.h"

#include <openssl/crypto.h>

namespace zori {

// OPENSSL_cleanse is a write the compiler may not drop as dead.
TSenhaEmClaro::~TSenhaEmClaro() { OPENSSL_cleanse(FTexto.data(), FTexto.size()); }

}  // namespace zori
