#pragma once
// TDFeOpenSSL: the cryptographic back end over OpenSSL (selector cryOpenSSL). It borrows the
// certificate and its private key opened from the PFX bytes by the facade (a file or a
// download reaches it as bytes through the base; TDFeSSL::CertContextPFX), fills the
// certificate record from the X.509 object, computes digests
// and RSA signatures of a stream and checks them, and reads a public certificate from
// Base64. It has no certificate store: serial-number sources, selection and store listing
// are refused. Every certificate it loads counts as tpcA1.
//
// Every OpenSSL call's result is checked; a failed digest or signature raises with
// OpenSSL's own error text.
#include "platform/crypto/OpenSSLLibrary.h"
#include "security/DFeSSLCryptClass.h"

#include <memory>
#include <string>

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

namespace zori {

namespace http {
class TCertContext;
}  // namespace http

// The version text built from OpenSSL_version_num ("03.00.00.00F" style: 9 hexadecimal
// digits grouped 2.2.2.3), or, for a library that gives no number, the word after the
// first blank of its version text.
std::string FormatarVersaoOpenSSL(unsigned long VersionNum, std::string_view VersionText);
// Whether a version text from FormatarVersaoOpenSSL is older than 1.1.0.
bool VersaoOpenSSLAntiga(std::string_view Versao);

class TDFeOpenSSL : public TDFeSSLCryptClass {
public:
    explicit TDFeOpenSSL(TDFeSSL& ADFeSSL);
    ~TDFeOpenSSL() override;

    std::string_view NomeClasse() const override { return "TDFeOpenSSL"; }

    // Raises "Erro ao ler informações do Certificado.\r\nProvavelmente a senha está
    // errada", a line break and OpenSSL's error text for unreadable bytes or a wrong
    // password.
    void CarregarCertificadoDeDadosPFX() override;
    void Clear() override;
    // The OpenSSL version text.
    std::string Versao() override;
    // Raises "Erro ao carregar Digest: " + name + line break + OpenSSL's text for a digest
    // the library does not offer.
    std::string CalcHash(std::istream& AStream, TSSLDgst Digest, bool Assina) override;
    // Signed: whether Hash is a valid signature of the stream by the certificate's key.
    // Not signed: whether the stream's digest occurs anywhere inside Hash.
    bool ValidarHash(std::istream& AStream, TSSLDgst Digest, const std::string& Hash, bool Assinado) override;
    void DescarregarCertificado() override;
    bool CarregarCertificadoPublico(const std::string& DadosX509Base64) override;

    // The loaded certificate (null when none).
    X509* Certificado() const;
    // "1.1" style version of the loaded library and whether it is older than 1.1.0.
    std::string OpenSSLVersion();
    bool OpenSSLOldVersion();

private:
    // False with OpenSSL's reason in Erro when the facade's bytes or password do not open.
    bool LerPFXInfo(std::string& Erro);
    void GetCertInfo(X509* cert);
    // The loaded certificate's private key (null when none, or for a public certificate).
    EVP_PKEY* ChavePrivada() const;

    // The certificate with its key, shared with the signers and the senders; a public
    // certificate alone after CarregarCertificadoPublico.
    std::shared_ptr<const http::TCertContext> FCertContext;
    std::string FVersion;
    bool FOldVersion = false;
};

// Readers over an X.509 object, as the record needs them.
namespace x509 {
std::string CertToDERBase64(X509* cert);
// Local date-time of the validity end / start; RFC 5280 time rules (UTCTime 50-99 is
// 19xx) and the local zone's rules in force at that instant.
TDateTime GetNotAfter(X509* cert);
TDateTime GetNotBefore(X509* cert);
// The serial number's bytes as stored, two upper-case hexadecimal digits each.
std::string GetSerialNumber(X509* cert);
// SHA-1 of the DER, upper-case hexadecimal.
std::string GetThumbPrint(X509* cert);
// Distinguished names as "C=BR, O=ICP-Brasil, ..., CN=..." in the certificate's order,
// UTF-8.
std::string GetSubjectName(X509* cert);
std::string GetIssuerName(X509* cert);
// The holder's CNPJ from the ICP-Brasil other name 2.16.76.1.3.3 of the subject
// alternative name (first 14 characters), else the CPF of 2.16.76.1.3.1 (characters 9 to
// 19); empty when neither is there.
std::string GetTaxIDFromExtensions(X509* cert);
}  // namespace x509

}  // namespace zori
