/*
 * Converts the text to Windows-1252 before hashing, because accented characters have other bytes
 * in UTF-8 and would change the digest.
 */
#include "component/utilitarios/Sha1Windows1252.h"

#include <openssl/evp.h>

#include "platform/Charset.h"
#include "platform/ZORiDFeException.h"
#include "platform/crypto/OpenSSLLibrary.h"

namespace zori::dfeutil {

std::string Sha1Windows1252(std::string_view texto) {
    const std::string dados = Utf8ToWindows1252(texto);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int tamanho = 0;
    if (EVP_Digest(dados.data(), dados.size(), digest, &tamanho, EVP_sha1(), nullptr) != 1)
        throw EZORiDFeException(OpenSSLErrorText());
    // The length is passed explicitly because a raw digest may contain zero bytes.
    return std::string(reinterpret_cast<const char*>(digest), tamanho);
}

}  // namespace zori::dfeutil
