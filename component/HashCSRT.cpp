/*
 * Computes the Base64 SHA-1 hash of aCSRT joined with aChave.
 */
#include "component/HashCSRT.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include "component/ZORiDFeException.h"
#include "platform/Base64.h"
#include "platform/Charset.h"

namespace zori::dfeutil {

std::string CalcularHashCSRT(std::string_view aCSRT, std::string_view aChave) {
    // aCSRT goes first with no separator; another order or character set would change the hash.
    const std::string dados = Utf8ToWindows1252(std::string(aCSRT) + std::string(aChave));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int tamanho = 0;
    if (EVP_Digest(dados.data(), dados.size(), digest, &tamanho, EVP_sha1(), nullptr) != 1) {
        char erro[256];
        ERR_error_string_n(ERR_get_error(), erro, sizeof erro);
        throw EZORiDFeException(erro);
    }
    // Encodes the 20 raw digest bytes, not their hex text, giving 28 characters.
    return EncodeBase64(std::string_view(reinterpret_cast<const char*>(digest), tamanho));
}

}  // namespace zori::dfeutil
