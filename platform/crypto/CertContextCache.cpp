/*
 * Keeps the last certificate context opened and reuses it while the PFX bytes and password stay
 * the same. Obter compares a SHA-256 digest of both, started with a random key made in the
 * constructor, and calls TCertContext::AbrirPFX only on a difference. FLock guards the context and
 * its digest, which are set and cleared together.
 */
#include "platform/crypto/CertContextCache.h"

#include "platform/Exception.h"
#include "platform/crypto/OpenSSLLibrary.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdint>

namespace zori::http {
namespace {

constexpr int kTamanhoDaChave = 32;

void Acrescentar(EVP_MD_CTX* ctx, std::string_view dados, bool& ok) {
    // The length goes first, so no split of one input into two gives the same digest.
    const std::uint64_t tamanho = dados.size();
    // Once ok is false the later updates are skipped, which also keeps a null ctx from being used;
    // Digest checks ok once at the end.
    ok = ok && EVP_DigestUpdate(ctx, &tamanho, sizeof tamanho) == 1 &&
         EVP_DigestUpdate(ctx, dados.data(), dados.size()) == 1;
}

}  // namespace

TCertContextCache::TCertContextCache() : FChaveDoDigest(kTamanhoDaChave, '\0') {
    if (RAND_bytes(reinterpret_cast<unsigned char*>(FChaveDoDigest.data()), kTamanhoDaChave) != 1)
        throw EZORiException("Erro ao gerar chave aleatória\r\n" + OpenSSLErrorText());
}

std::string TCertContextCache::Digest(std::string_view PFX, std::string_view Senha) const {
    openssl::TContextoDigest ctx(EVP_MD_CTX_new());
    bool ok = ctx && EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) == 1;
    Acrescentar(ctx.get(), FChaveDoDigest, ok);
    Acrescentar(ctx.get(), PFX, ok);
    Acrescentar(ctx.get(), Senha, ok);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int tamanho = 0;
    if (!ok || EVP_DigestFinal_ex(ctx.get(), digest, &tamanho) != 1)
        throw EZORiException("Erro ao calcular Digest: sha256\r\n" + OpenSSLErrorText());
    return std::string(reinterpret_cast<const char*>(digest), tamanho);
}

std::shared_ptr<const TCertContext> TCertContextCache::Obter(std::string_view PFX, std::string_view Senha,
                                                             std::string& Motivo) {
    Motivo.clear();
    // Computed outside the lock, since it reads only the inputs and FChaveDoDigest, which does not
    // change after construction.
    const std::string digest = Digest(PFX, Senha);
    // Held during the opening as well, so threads asking for the same PFX wait and then share one
    // context.
    std::lock_guard guard(FLock);
    if (FContexto && digest == FDigest) return FContexto;
    FContexto.reset();
    FDigest.clear();
    FContexto = TCertContext::AbrirPFX(PFX, Senha, Motivo);
    // The digest is stored only on success, so a failed opening is tried again at the next call.
    if (FContexto) FDigest = digest;
    return FContexto;
}

void TCertContextCache::Esquecer() {
    std::lock_guard guard(FLock);
    FContexto.reset();
    FDigest.clear();
}

}  // namespace zori::http
