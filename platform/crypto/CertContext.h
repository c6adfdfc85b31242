#pragma once
// TCertContext: a certificate loaded in memory (never written to a file) with its private
// key and the chain that came with it. It plays the part of a certificate context: the
// security layer opens one from its PFX settings and lends it to the signers and to the
// HTTPS senders; the WinHTTP and WinINet stand-ins take a pointer to one through their
// client-certificate option, and the HTTP client's TLS layer presents it.
//
// The OpenSSL objects are owned here and never change after opening, so a context may be
// read from several threads at once.
#include "platform/crypto/OpenSSLHandles.h"

#include <memory>
#include <string>
#include <string_view>

typedef struct ssl_ctx_st SSL_CTX;

namespace zori::http {

// The first line of the error a TLS client raises for a certificate it cannot present.
inline constexpr std::string_view kCertificadoClienteInvalido = "Certificado de cliente inválido";

// Held through std::shared_ptr, so a layer given a plain pointer can keep its own
// reference (shared_from_this), as a platform duplicates a certificate context.
class TCertContext : public std::enable_shared_from_this<TCertContext> {
public:
    ~TCertContext();
    TCertContext(const TCertContext&) = delete;
    TCertContext& operator=(const TCertContext&) = delete;

    // Opens PKCS#12 bytes with a UTF-8 password (tried also as Latin-1, as older tools
    // wrote it). Null, with OpenSSL's reason in Motivo, when the bytes do not open with
    // either form or hold no certificate. The password is not kept.
    static std::shared_ptr<const TCertContext> AbrirPFX(std::string_view PFX, std::string_view Senha,
                                                        std::string& Motivo);
    // As AbrirPFX for a TLS client: raises EZORiException "Certificado de cliente
    // inválido\r\n" + OpenSSL's reason when the bytes do not open or hold no certificate
    // with its key.
    static std::shared_ptr<const TCertContext> DoPFX(std::string_view PFX, std::string_view Senha);
    // Contexto as a TLS client presents it: returned as it is when it holds a certificate
    // with its key; otherwise raises EZORiException "Certificado de cliente inválido\r\n"
    // + Motivo (the reason AbrirPFX gave), or "certificado ou chave ausente" without one.
    static std::shared_ptr<const TCertContext> ParaCliente(std::shared_ptr<const TCertContext> Contexto,
                                                           std::string_view Motivo = {});
    // A public certificate alone, from DER bytes (Chave() is null); null when they are
    // not one.
    static std::shared_ptr<const TCertContext> DoDER(std::string_view DER);
    // A public certificate alone (Chave() is null), sharing Certificado with its owner by
    // OpenSSL's reference count instead of decoding it again; null for a null pointer.
    static std::shared_ptr<const TCertContext> DoX509(X509* Certificado);

    // How many PKCS#12 files this process has tried to open. Opening one (the key
    // derivation of its password) costs more than signing a coupon, so the layers share one
    // context instead of opening the file again.
    static unsigned long AberturasPFX();

    X509* Certificado() const { return FCert.get(); }
    // Null for a certificate without its key.
    EVP_PKEY* Chave() const { return FChave.get(); }
    // The other certificates that came with it (the issuers' chain); null when none.
    STACK_OF(X509) * Cadeia() const { return FCadeia.get(); }
    // Puts the certificate, its key and its chain into a TLS context; false when OpenSSL
    // refuses them (no key, or a key that does not match the certificate).
    bool Aplicar(SSL_CTX* Ctx) const;

private:
    TCertContext(openssl::TX509 Cert, openssl::TChave Chave, openssl::TCadeiaX509 Cadeia);

    openssl::TX509 FCert;
    openssl::TChave FChave;
    openssl::TCadeiaX509 FCadeia;
};

}  // namespace zori::http
