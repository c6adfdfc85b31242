/*
 * Turns OpenSSL's per-thread error queue into text and loads the legacy provider once per process.
 */
#include "platform/crypto/OpenSSLLibrary.h"

#include <openssl/err.h>
#include <openssl/provider.h>

#include <mutex>

namespace zori {

std::string OpenSSLErrorText() {
    std::string texto;
    while (const unsigned long codigo = ERR_get_error()) {
        char linha[256];
        ERR_error_string_n(codigo, linha, sizeof linha);
        if (!texto.empty()) texto += "\r\n";
        texto += linha;
    }
    return texto;
}

namespace openssl {

void GarantirAlgoritmosLegados() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The 1 keeps the default provider as a fallback; without it, loading this one would
        // disable the ordinary algorithms.
        OSSL_PROVIDER_try_load(nullptr, "legacy", 1);
        ERR_clear_error();
    });
}

}  // namespace openssl
}  // namespace zori
