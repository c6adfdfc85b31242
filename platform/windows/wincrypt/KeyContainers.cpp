/*
 * Keeps a process-wide registry of key containers by name and holds in each one the PIN state that
 * decides whether a hardware key may sign. RegistrarRecipiente builds and enters a container, and
 * AbrirRecipiente finds it again while some owner still holds it. AutorizarAssinatura lets
 * software keys and authenticated cards through at once, and otherwise passes the PIN request's
 * answer to ApresentarPIN. The registry's lock and a container's lock are never held together
 * here, which rules out a deadlock between them.
 */
#include "platform/windows/wincrypt/KeyContainers.h"

#include "platform/Exception.h"
#include "platform/HexText.h"
#include "platform/crypto/OpenSSLHandles.h"
#include "platform/crypto/OpenSSLLibrary.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <map>
#include <utility>

namespace zori::wincrypt {
namespace {

struct TProvedorConhecido {
    DWORD tipo;
    bool hardware;
    bool padrao;  // the type's default (for software or for card keys)
    std::string_view nome;
};

// The smart card name stands under two types, so a lookup has to match the type as well as the
// name.
constexpr TProvedorConhecido kProvedores[] = {
    {PROV_RSA_FULL, false, true, "Microsoft Enhanced Cryptographic Provider v1.0"},
    {PROV_RSA_FULL, false, false, "Microsoft Base Cryptographic Provider v1.0"},
    {PROV_RSA_FULL, false, false, "Microsoft Strong Cryptographic Provider"},
    {PROV_RSA_FULL, true, true, "Microsoft Base Smart Card Crypto Provider"},
    {PROV_RSA_AES, false, true, "Microsoft Enhanced RSA and AES Cryptographic Provider"},
    {PROV_RSA_AES, true, true, "Microsoft Base Smart Card Crypto Provider"},
    {PROV_CNG, false, true, "Microsoft Software Key Storage Provider"},
    {PROV_CNG, true, true, "Microsoft Smart Card Key Storage Provider"},
};

// A failing generator throws, so a salt or a container name is never built from the zero bytes the
// string starts with.
std::string Aleatorio(std::size_t bytes) {
    std::string s(bytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(s.data()), static_cast<int>(bytes)) != 1)
        throw EZORiException("Erro ao gerar chave aleatória\r\n" + OpenSSLErrorText());
    return s;
}

// One lock guards both the map and the PIN request. The transparent std::less<> lets a string_view
// be looked up without building a string.
struct TRegistro {
    std::mutex lock;
    std::map<std::string, std::weak_ptr<TRecipienteChave>, std::less<>> recipientes;
    TPedidoDePIN pedidoDePIN;
};

TRegistro& Registro() {
    static TRegistro registro;
    return registro;
}

// Returns a copy so that the request runs after the lock is released; a request that opened a
// container would otherwise wait for its own lock.
TPedidoDePIN PedidoDePIN() {
    std::lock_guard guard(Registro().lock);
    return Registro().pedidoDePIN;
}

}  // namespace

std::string NomeDoProvedorPadrao(DWORD TipoProvedor, bool Hardware) {
    for (const TProvedorConhecido& p : kProvedores)
        if (p.tipo == TipoProvedor && p.hardware == Hardware && p.padrao) return std::string(p.nome);
    return {};
}

bool ProvedorConhecido(DWORD TipoProvedor, std::string_view Nome) {
    for (const TProvedorConhecido& p : kProvedores)
        if (p.tipo == TipoProvedor && p.nome == Nome) return true;
    return false;
}

// Every type other than PROV_RSA_FULL answers true, even one missing from the table, so this does
// not tell whether the type exists.
bool ProvedorTemSHA2(DWORD TipoProvedor) { return TipoProvedor != PROV_RSA_FULL; }

TRecipienteChave::TRecipienteChave(std::string Nome, std::shared_ptr<const http::TCertContext> Contexto,
                                   TPropriedadesChave Propriedades, std::optional<TCartao> Cartao)
    : FNome(std::move(Nome)), FContexto(std::move(Contexto)), FPropriedades(std::move(Propriedades)) {
    // A hardware key without a card keeps zero tries and FTemCartao false, so the first non-empty
    // PIN blocks it.
    if (FPropriedades.Hardware && Cartao) {
        FTemCartao = true;
        // The salt must be set before DigestoDoPIN, which reads it.
        FSal = Aleatorio(16);
        FDigestoPIN = DigestoDoPIN(Cartao->PIN);
        FTentativas = Cartao->Tentativas;
        FBloqueado = Cartao->Bloqueado || Cartao->Tentativas <= 0;
        OPENSSL_cleanse(Cartao->PIN.data(), Cartao->PIN.size());
    }
}

std::string TRecipienteChave::NomeProvedor() const {
    return FPropriedades.NomeProvedor.empty() ? NomeDoProvedorPadrao(FPropriedades.TipoProvedor, Hardware())
                                              : FPropriedades.NomeProvedor;
}

std::string TRecipienteChave::DigestoDoPIN(std::string_view PIN) const {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int tamanho = 0;
    openssl::TContextoDigest ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), FSal.data(), FSal.size()) != 1 ||
        EVP_DigestUpdate(ctx.get(), PIN.data(), PIN.size()) != 1 ||
        EVP_DigestFinal_ex(ctx.get(), digest, &tamanho) != 1)
        throw EZORiException("Erro ao calcular Digest: sha256\r\n" + OpenSSLErrorText());
    return std::string(reinterpret_cast<const char*>(digest), tamanho);
}

// With three tries, two wrong PINs answer SCARD_W_WRONG_CHV and the third brings the count to 0,
// blocks the card and answers SCARD_W_CHV_BLOCKED. A wrong PIN also withdraws an earlier
// authentication.
DWORD TRecipienteChave::ApresentarPIN(std::string_view PIN) {
    if (!FPropriedades.Hardware) return 0;
    std::lock_guard guard(FLock);
    if (PIN.empty()) {
        FAutenticado = false;
        return 0;
    }
    // Tested before the comparison, so a blocked card refuses even the right PIN.
    if (FBloqueado) return SCARD_W_CHV_BLOCKED;
    const std::string digesto = DigestoDoPIN(PIN);
    // Both digests are SHA-256 and equally long, and CRYPTO_memcmp takes the same time wherever
    // they differ. FTemCartao comes first because without a card the stored digest is empty.
    if (FTemCartao && CRYPTO_memcmp(digesto.data(), FDigestoPIN.data(), digesto.size()) == 0) {
        FAutenticado = true;
        return 0;
    }
    FAutenticado = false;
    if (--FTentativas <= 0) {
        FBloqueado = true;
        return SCARD_W_CHV_BLOCKED;
    }
    return SCARD_W_WRONG_CHV;
}

DWORD TRecipienteChave::AutorizarAssinatura() {
    if (!FPropriedades.Hardware) return 0;
    {
        // The lock ends with this block because ApresentarPIN takes it again and std::mutex is not
        // recursive.
        std::lock_guard guard(FLock);
        if (FAutenticado) return 0;
    }
    const TPedidoDePIN pedido = PedidoDePIN();
    std::string pin = pedido ? pedido(FNome) : std::string();
    if (pin.empty()) return SCARD_W_CANCELLED_BY_USER;
    const DWORD resultado = ApresentarPIN(pin);
    OPENSSL_cleanse(pin.data(), pin.size());
    return resultado;
}

std::shared_ptr<TRecipienteChave> RegistrarRecipiente(std::string Nome,
                                                      std::shared_ptr<const http::TCertContext> Contexto,
                                                      TPropriedadesChave Propriedades, std::optional<TCartao> Cartao) {
    if (Nome.empty()) {
        // 16 bytes give 32 hex digits, grouped 8-4-4-4-12 inside braces.
        const std::string hex = BytesToHex(Aleatorio(16));
        Nome = "{" + hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) +
               "-" + hex.substr(20) + "}";
    }
    // Built before the registry is locked, so a constructor that throws leaves the registry as it
    // was. Nome is copied because it is still needed as the map key.
    auto recipiente =
        std::make_shared<TRecipienteChave>(Nome, std::move(Contexto), std::move(Propriedades), std::move(Cartao));
    std::lock_guard guard(Registro().lock);
    // Entries of dead containers are dropped only here, at the next registration.
    std::erase_if(Registro().recipientes, [](const auto& par) { return par.second.expired(); });
    Registro().recipientes[Nome] = recipiente;
    return recipiente;
}

std::shared_ptr<TRecipienteChave> AbrirRecipiente(std::string_view Nome) {
    std::lock_guard guard(Registro().lock);
    const auto it = Registro().recipientes.find(Nome);
    // An entry can outlive its container; lock() then gives null, the same answer as for an
    // unknown name.
    return it == Registro().recipientes.end() ? nullptr : it->second.lock();
}

void DefinirPedidoDePIN(TPedidoDePIN Pedido) {
    std::lock_guard guard(Registro().lock);
    Registro().pedidoDePIN = std::move(Pedido);
}

}  // namespace zori::wincrypt
