#pragma once
// TCertContext: the client certificate that the HTTPS layers of this platform present, with
// its private key and the chain that came with it, held in memory only (never written to
// a file). It plays the part of a certificate context: the WinHTTP and WinINet stand-ins
// take a pointer to one through their client-certificate option, and the HTTP client's TLS
// layer makes one from PFX bytes.
#include <memory>
#include <string>
#include <string_view>

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;
typedef struct ssl_ctx_st SSL_CTX;

namespace zori::http {

// Held through std::shared_ptr, so a layer given a plain pointer can keep its own
// reference (shared_from_this), as a platform duplicates a certificate context.
class TCertContext : public std::enable_shared_from_this<TCertContext> {
public:
    ~TCertContext();
    TCertContext(const TCertContext&) = delete;
    TCertContext& operator=(const TCertContext&) = delete;

    // Opens PKCS#12 bytes with a UTF-8 password (tried also as Latin-1, as older tools
    // wrote it). Raises EZORiException with OpenSSL's reason when the bytes do not open or
    // hold no certificate with its key.
    static std::shared_ptr<const TCertContext> DoPFX(std::string_view PFX, std::string_view Senha);

    X509* Certificado() const;
    EVP_PKEY* Chave() const;
    // Puts the certificate, its key and its chain into a TLS context; false when OpenSSL
    // refuses them (a key that does not match the certificate).
    bool Aplicar(SSL_CTX* Ctx) const;

private:
    struct TDados;
    explicit TCertContext(std::unique_ptr<TDados> Dados);
    std::unique_ptr<TDados> FDados;
};

}  // namespace zori::http
