/*
 * Turns PKCS#12 bytes, DER bytes or an existing X509 into a certificate context, and loads such a
 * context into a TLS one. AbrirPFX reports failure by a null result and Motivo; DoPFX passes both
 * to ParaCliente, which raises an exception instead. A context may lack its key: DoDER and DoX509
 * build it that way, and ParaCliente and Aplicar refuse it.
 */
#include "platform/crypto/CertContext.h"

#include "platform/Charset.h"
#include "platform/Exception.h"
#include "platform/crypto/OpenSSLLibrary.h"
#include "platform/crypto/SenhaEmClaro.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <atomic>
#include <vector>

namespace zori::http {
namespace {

std::atomic<unsigned long> gAberturasPFX{0};

std::string Invalido(std::string_view motivo) {
    return std::string(kCertificadoClienteInvalido) + "\r\n" + std::string(motivo);
}

}  // namespace

TCertContext::TCertContext(openssl::TX509 Cert, openssl::TChave Chave, openssl::TCadeiaX509 Cadeia)
    : FCert(std::move(Cert)), FChave(std::move(Chave)), FCadeia(std::move(Cadeia)) {}

TCertContext::~TCertContext() = default;

unsigned long TCertContext::AberturasPFX() { return gAberturasPFX.load(); }

std::shared_ptr<const TCertContext> TCertContext::AbrirPFX(std::string_view PFX, std::string_view Senha,
                                                           std::string& Motivo) {
    openssl::GarantirAlgoritmosLegados();
    // Counted before decoding, so openings that fail are included.
    ++gAberturasPFX;
    Motivo.clear();
    // OpenSSL's error queue belongs to the thread and outlives calls; old entries would otherwise
    // show up as this opening's reason.
    ERR_clear_error();
    // The BIO reads PFX in place without copying it, so the bytes must stay alive until decoding
    // is done.
    openssl::TBio bio(BIO_new_mem_buf(PFX.data(), static_cast<int>(PFX.size())));
    openssl::TPkcs12 p12(bio ? d2i_PKCS12_bio(bio.get(), nullptr) : nullptr);
    if (!p12) {
        Motivo = OpenSSLErrorText();
        return nullptr;
    }

    // A PFX whose password was encoded as 8-bit text by the tool that wrote it.
    std::vector<std::unique_ptr<TSenhaEmClaro>> tentativas;
    tentativas.push_back(std::make_unique<TSenhaEmClaro>(std::string(Senha)));
    std::string latin1 = Utf8ToLatin1(Senha);
    // When the conversion changes nothing, a second attempt would only repeat the key derivation
    // with the same bytes. "ç" differs: C3 A7 in UTF-8, E7 in Latin-1.
    if (latin1 != Senha) tentativas.push_back(std::make_unique<TSenhaEmClaro>(std::move(latin1)));

    for (const auto& tentativa : tentativas) {
        openssl::TChave chave;
        openssl::TX509 cert;
        openssl::TCadeiaX509 cadeia;
        const int ok = PKCS12_parse(p12.get(), tentativa->CTexto(), chave.out(), cert.out(), cadeia.out());
        // A missing key is accepted here; only the certificate is required, and ParaCliente checks
        // for the key.
        if (ok == 1 && cert) {
            ERR_clear_error();
            // The constructor is private, so std::make_shared cannot reach it.
            return std::shared_ptr<const TCertContext>(
                new TCertContext(std::move(cert), std::move(chave), std::move(cadeia)));
        }
        // The first attempt's reason is the one worth showing.
        const std::string erro = OpenSSLErrorText();
        // The error text can be empty when the parse succeeds but yields no certificate, hence the
        // fixed reason.
        if (Motivo.empty()) Motivo = erro.empty() ? "certificado ausente" : erro;
    }
    return nullptr;
}

std::shared_ptr<const TCertContext> TCertContext::DoPFX(std::string_view PFX, std::string_view Senha) {
    std::string motivo;
    std::shared_ptr<const TCertContext> contexto = AbrirPFX(PFX, Senha, motivo);
    return ParaCliente(std::move(contexto), motivo);
}

std::shared_ptr<const TCertContext> TCertContext::ParaCliente(std::shared_ptr<const TCertContext> Contexto,
                                                              std::string_view Motivo) {
    if (Contexto && Contexto->Chave() != nullptr) return Contexto;
    // Motivo is used only when there is no context; one that opened without a key gets the fixed
    // text.
    throw EZORiException(Invalido(!Contexto && !Motivo.empty() ? Motivo : "certificado ou chave ausente"));
}

std::shared_ptr<const TCertContext> TCertContext::DoDER(std::string_view DER) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(DER.data());
    openssl::TX509 cert(d2i_X509(nullptr, &p, static_cast<long>(DER.size())));
    if (!cert) {
        ERR_clear_error();
        return nullptr;
    }
    return std::shared_ptr<const TCertContext>(new TCertContext(std::move(cert), {}, {}));
}

std::shared_ptr<const TCertContext> TCertContext::DoX509(X509* Certificado) {
    // The handle built below releases one reference when it is destroyed, so one is taken first;
    // otherwise the owner's certificate would be freed too early.
    if (Certificado == nullptr || X509_up_ref(Certificado) != 1) return nullptr;
    return std::shared_ptr<const TCertContext>(new TCertContext(openssl::TX509(Certificado), {}, {}));
}

bool TCertContext::Aplicar(SSL_CTX* Ctx) const {
    if (!FChave) return false;
    if (SSL_CTX_use_certificate(Ctx, FCert.get()) != 1) return false;
    // The certificate goes in first, so that OpenSSL can compare the key with it. After a false
    // result Ctx may already hold part of the material.
    if (SSL_CTX_use_PrivateKey(Ctx, FChave.get()) != 1) return false;
    if (SSL_CTX_check_private_key(Ctx) != 1) return false;
    // The add1 call takes its own reference, so FCadeia keeps its certificates and the context can
    // be applied again.
    if (FCadeia)
        for (int i = 0; i < sk_X509_num(FCadeia.get()); ++i)
            if (SSL_CTX_add1_chain_cert(Ctx, sk_X509_value(FCadeia.get(), i)) != 1) return false;
    return true;
}

}  // namespace zori::http
