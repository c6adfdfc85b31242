#pragma once
// MSXML's digital-signature object of this platform: signs and verifies an enveloped XML
// signature in a document, over xmlsec. Keys come from a key container through the
// platform's CryptoAPI layer (createKeyFromCSP) or from a certificate node of the document
// (createKeyFromNode).
//
// As the platform's own object: a key is taken only from the RSA full provider family
// (another provider type fails with "Provider type not supported."), the digests of the
// signature are computed by the key's provider (a provider without SHA-2 cannot sign with
// SHA-256), and a key on a card signs only after its PIN was handed. Failing calls raise
// com::EOleException.
#include "platform/windows/capicom/CapicomStore.h"
#include "platform/windows/msxml/DOMDocument.h"
#include "platform/windows/wincrypt/WinCryptHandles.h"

#include <memory>
#include <string_view>

typedef struct evp_pkey_st EVP_PKEY;

namespace zori::msxml {

// Flags of sign: what KeyInfo receives.
inline constexpr int NOKEYINFO = 0;
inline constexpr int KEYVALUE = 1;
inline constexpr int CERTIFICATES = 2;

class TXMLDSigKey;
using IXMLDSigKey = std::shared_ptr<TXMLDSigKey>;

class TMXDigitalSignature50 {
public:
    // The Signature element (XML-DSig namespace) to sign or verify; any other node leaves the
    // object without one.
    void setSignature(const IXMLDOMNode& Assinatura);
    IXMLDOMNode signature() const { return FAssinatura; }
    // The store whose certificates of the signing key go into KeyInfo.
    void setStore(capicom::IStore3 Store) { FStore = std::move(Store); }

    // The private key of a container, through a provider of that type and name (empty: the
    // type's default).
    IXMLDSigKey createKeyFromCSP(int ProviderType, std::string_view ProviderName, std::string_view ContainerName,
                                 int Flags);
    // The public key of an X509Certificate node (Base64 DER); null when it holds none.
    IXMLDSigKey createKeyFromNode(const IXMLDOMNode& No);
    // Fills DigestValue and SignatureValue of the signature with the key; with CERTIFICATES,
    // KeyInfo gets an X509Data with the key's certificates (of the store when one was given,
    // else the container's). Answers the key.
    IXMLDSigKey sign(const IXMLDSigKey& Chave, int Flags);
    // Answers the key when the signature verifies with it; raises when it does not.
    IXMLDSigKey verify(const IXMLDSigKey& Chave);

private:
    IXMLDOMNode FAssinatura;
    capicom::IStore3 FStore;
};

class TXMLDSigKey {
public:
    // A private key of a container, reached through an open provider.
    TXMLDSigKey(wincrypt::TProvedorHandle Provedor, std::shared_ptr<wincrypt::TRecipienteChave> Recipiente);
    // A public key.
    explicit TXMLDSigKey(std::shared_ptr<EVP_PKEY> Publica);

    EVP_PKEY* Chave() const;
    wincrypt::HCRYPTPROV Provedor() const { return FProvedor.get(); }
    const std::shared_ptr<wincrypt::TRecipienteChave>& Recipiente() const { return FRecipiente; }

private:
    wincrypt::TProvedorHandle FProvedor;
    std::shared_ptr<wincrypt::TRecipienteChave> FRecipiente;
    std::shared_ptr<EVP_PKEY> FPublica;
};

}  // namespace zori::msxml
