/*
 * Turns PFX bytes into a certificate, key and chain in memory, and loads them into TLS contexts.
 * DoPFX decodes the container, tries the password in up to two encodings and hands the parsed
 * objects to a TDados, which Aplicar later reads. OpenSSL's per-thread error queue is emptied
 * before decoding, so the reason in an exception belongs to this call.
 */
#include "platform/http/CertContext.h"

#include "platform/Charset.h"
#include "platform/Exception.h"

#include <openssl/err.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <mutex>
#include <vector>

namespace zori::http {
namespace {

struct TBioFree {
    void operator()(BIO* p) const { BIO_free(p); }
};
struct TPkcs12Free {
    void operator()(PKCS12* p) const { PKCS12_free(p); }
};
struct TX509Free {
    void operator()(X509* p) const { X509_free(p); }
};
struct TKeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct TStackFree {
    // Frees the certificates along with the stack; sk_X509_free would leave them allocated.
    void operator()(STACK_OF(X509) * p) const { sk_X509_pop_free(p, X509_free); }
};

// PFX files exported by older systems protect the certificate with RC2 or 3DES, which
// OpenSSL 3 keeps in its legacy provider.
void GarantirAlgoritmosLegados() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The final 1 keeps the default provider's automatic loading, which an explicit load would
        // otherwise turn off. A failed load is tolerated and its error dropped.
        OSSL_PROVIDER_try_load(nullptr, "legacy", 1);
        ERR_clear_error();
    });
}

std::string ErrosOpenSSL() {
    std::string texto;
    // ERR_get_error removes the entry it returns, so the queue ends empty.
    while (const unsigned long e = ERR_get_error()) {
        char linha[256];
        ERR_error_string_n(e, linha, sizeof linha);
        if (!texto.empty()) texto += "\r\n";
        texto += linha;
    }
    return texto;
}

}  // namespace

struct TCertContext::TDados {
    std::unique_ptr<X509, TX509Free> cert;
    std::unique_ptr<EVP_PKEY, TKeyFree> chave;
    std::unique_ptr<STACK_OF(X509), TStackFree> cadeia;
};

TCertContext::TCertContext(std::unique_ptr<TDados> Dados) : FDados(std::move(Dados)) {}
// Defined here because unique_ptr needs the complete TDados to delete it.
TCertContext::~TCertContext() = default;

X509* TCertContext::Certificado() const { return FDados->cert.get(); }
EVP_PKEY* TCertContext::Chave() const { return FDados->chave.get(); }

std::shared_ptr<const TCertContext> TCertContext::DoPFX(std::string_view PFX, std::string_view Senha) {
    GarantirAlgoritmosLegados();
    ERR_clear_error();
    std::unique_ptr<BIO, TBioFree> bio(BIO_new_mem_buf(PFX.data(), static_cast<int>(PFX.size())));
    std::unique_ptr<PKCS12, TPkcs12Free> p12(bio ? d2i_PKCS12_bio(bio.get(), nullptr) : nullptr);
    if (!p12) throw EZORiException("Certificado de cliente inválido\r\n" + ErrosOpenSSL());

    std::vector<std::string> senhas{std::string(Senha)};
    const std::string latin1 = Utf8ToLatin1(Senha);
    // "ação" is 6 bytes in UTF-8 but 4 in Latin-1, so it gets a second try; a plain ASCII password
    // is the same in both and gets one.
    if (latin1 != Senha) senhas.push_back(latin1);
    std::string motivo;
    for (const std::string& senha : senhas) {
        EVP_PKEY* chave = nullptr;
        X509* cert = nullptr;
        STACK_OF(X509)* cadeia = nullptr;
        const int ok = PKCS12_parse(p12.get(), senha.c_str(), &chave, &cert, &cadeia);
        auto dados = std::make_unique<TDados>();
        // Ownership is taken before the result is checked, so a rejected attempt frees whatever it
        // produced.
        dados->chave.reset(chave);
        dados->cert.reset(cert);
        dados->cadeia.reset(cadeia);
        if (ok == 1 && dados->cert && dados->chave) {
            ERR_clear_error();
            // make_shared cannot reach the private constructor.
            return std::shared_ptr<const TCertContext>(new TCertContext(std::move(dados)));
        }
        const std::string erro = ErrosOpenSSL();
        // The first attempt's reason is the one reported.
        if (motivo.empty()) motivo = erro.empty() ? "certificado ou chave ausente" : erro;
    }
    throw EZORiException("Certificado de cliente inválido\r\n" + motivo);
}

bool TCertContext::Aplicar(SSL_CTX* Ctx) const {
    if (SSL_CTX_use_certificate(Ctx, FDados->cert.get()) != 1) return false;
    if (SSL_CTX_use_PrivateKey(Ctx, FDados->chave.get()) != 1) return false;
    if (SSL_CTX_check_private_key(Ctx) != 1) return false;
    // add1 takes its own reference to each certificate, so the chain stays owned here and can
    // serve further contexts.
    if (FDados->cadeia)
        for (int i = 0; i < sk_X509_num(FDados->cadeia.get()); ++i)
            if (SSL_CTX_add1_chain_cert(Ctx, sk_X509_value(FDados->cadeia.get(), i)) != 1) return false;
    return true;
}

}  // namespace zori::http
