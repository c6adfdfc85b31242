/*
 * Hashes a UTF-8 text by SHA-1 over its Windows-1252 bytes, raising OpenSSL's message on failure.
 */
#include "component/Sha1Windows1252.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include "platform/Charset.h"
#include "platform/ZORiDFeException.h"

namespace zori::dfeutil {

std::string Sha1Windows1252(std::string_view texto) {
    const std::string dados = Utf8ToWindows1252(texto);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int tamanho = 0;
    if (EVP_Digest(dados.data(), dados.size(), digest, &tamanho, EVP_sha1(), nullptr) != 1) {
        char erro[256];
        ERR_error_string_n(ERR_get_error(), erro, sizeof erro);
        throw EZORiDFeException(erro);
    }
    // The 20 raw bytes may include zeros, so the length is passed explicitly.
    return std::string(reinterpret_cast<const char*>(digest), tamanho);
}

}  // namespace zori::dfeutil
