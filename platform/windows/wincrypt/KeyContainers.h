#pragma once
// The key containers of this platform: every private key a certificate context refers to
// lives in a named container, registered here when its store entry is read or its PFX is
// imported, and found by name by the providers (CryptAcquireContext, MSXML's
// createKeyFromCSP). A container knows its provider, whether its key may be exported and
// whether it lives on hardware; a hardware key has the PIN of its card, which must be
// handed to it (CryptSetProvParam, NCryptSetProperty) before it signs.
//
// The key itself is the OpenSSL key of the certificate context the container was made
// from (platform/crypto/CertContext.h): nothing is opened twice and no password is kept. A
// card's PIN is kept only as a salted digest.
#include "platform/crypto/CertContext.h"
#include "platform/windows/wincrypt/WinCryptTypes.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace zori::wincrypt {

// How a key is kept, as its store entry or its import says.
struct TPropriedadesChave {
    // PROV_RSA_FULL, PROV_RSA_AES or PROV_CNG.
    DWORD TipoProvedor = PROV_RSA_FULL;
    // Empty: the default provider of the type.
    std::string NomeProvedor;
    bool Exportavel = true;
    bool Hardware = false;
    DWORD EspecificacaoChave = AT_KEYEXCHANGE;
};

// The card of a hardware key.
struct TCartao {
    std::string PIN;
    // Wrong PINs the card takes before it blocks.
    int Tentativas = 3;
    bool Bloqueado = false;
};

// The name of the default provider of a type ("Microsoft Enhanced Cryptographic Provider
// v1.0" for PROV_RSA_FULL, the AES provider for PROV_RSA_AES, the software key storage
// provider for PROV_CNG); empty for a type this platform does not have.
std::string NomeDoProvedorPadrao(DWORD TipoProvedor, bool Hardware = false);
// Whether a provider of that name and type is installed (a card's own provider is known
// only through the containers that name it).
bool ProvedorConhecido(DWORD TipoProvedor, std::string_view Nome);
// Whether a provider of the type computes the SHA-2 digests (the RSA full providers do
// not).
bool ProvedorTemSHA2(DWORD TipoProvedor);

class TRecipienteChave {
public:
    TRecipienteChave(std::string Nome, std::shared_ptr<const http::TCertContext> Contexto,
                     TPropriedadesChave Propriedades, std::optional<TCartao> Cartao);
    TRecipienteChave(const TRecipienteChave&) = delete;
    TRecipienteChave& operator=(const TRecipienteChave&) = delete;

    const std::string& Nome() const { return FNome; }
    const TPropriedadesChave& Propriedades() const { return FPropriedades; }
    // The provider name, the type's default when the entry named none.
    std::string NomeProvedor() const;
    bool Cng() const { return FPropriedades.TipoProvedor == PROV_CNG; }
    bool Exportavel() const { return FPropriedades.Exportavel && !FPropriedades.Hardware; }
    bool Hardware() const { return FPropriedades.Hardware; }
    // The certificate and key pair; the key lives as long as this context.
    const std::shared_ptr<const http::TCertContext>& Contexto() const { return FContexto; }

    // Hands a PIN to a hardware key: 0 when it is the card's (the key may sign from now
    // on), SCARD_W_WRONG_CHV when it is not (one try less), SCARD_W_CHV_BLOCKED once the
    // tries are spent. An empty PIN clears the one handed before and answers 0. A software
    // key takes any PIN and answers 0.
    DWORD ApresentarPIN(std::string_view PIN);
    // Whether the key may sign now: 0 for a software key or a card whose PIN was handed.
    // Otherwise the PIN request (DefinirPedidoDePIN) is asked once; without an answer
    // SCARD_W_CANCELLED_BY_USER, else the card's answer to that PIN.
    DWORD AutorizarAssinatura();

private:
    std::string DigestoDoPIN(std::string_view PIN) const;

    const std::string FNome;
    const std::shared_ptr<const http::TCertContext> FContexto;
    const TPropriedadesChave FPropriedades;
    std::mutex FLock;
    bool FTemCartao = false;
    std::string FSal;
    std::string FDigestoPIN;
    int FTentativas = 0;
    bool FBloqueado = false;
    bool FAutenticado = false;
};

// Registers a container under Nome (a new unique name when empty) and returns it. The
// registry keeps no container alive: a container goes when the last context that refers to
// it goes. A name registered again names the new container from then on.
std::shared_ptr<TRecipienteChave> RegistrarRecipiente(std::string Nome,
                                                      std::shared_ptr<const http::TCertContext> Contexto,
                                                      TPropriedadesChave Propriedades,
                                                      std::optional<TCartao> Cartao = std::nullopt);
// The container of that name, null when there is none.
std::shared_ptr<TRecipienteChave> AbrirRecipiente(std::string_view Nome);

// What stands in for the provider's PIN dialog when a card is asked to sign before its PIN
// was handed: it gets the container's name and answers the PIN, or an empty text when the
// user cancels. None by default (this platform shows no dialog): such a card refuses.
using TPedidoDePIN = std::function<std::string(const std::string& Recipiente)>;
void DefinirPedidoDePIN(TPedidoDePIN Pedido);

}  // namespace zori::wincrypt
