#pragma once
// CAPICOM's certificate object (and its private key and extension objects) of this
// platform, over its CryptoAPI layer. Objects are shared references, as COM's are; a failing
// call raises com::EOleException with the code and text of the failure.
#include "platform/DateTime.h"
#include "platform/windows/com/Com.h"
#include "platform/windows/wincrypt/WinCryptHandles.h"

#include <memory>
#include <string>
#include <vector>

namespace zori::capicom {

// The private key of a certificate: where it lives.
class TPrivateKey {
public:
    explicit TPrivateKey(std::shared_ptr<wincrypt::TRecipienteChave> Recipiente) : FRecipiente(std::move(Recipiente)) {}
    std::string ContainerName() const;
    std::string ProviderName() const;
    int ProviderType() const;
    bool IsHardwareDevice() const;

private:
    std::shared_ptr<wincrypt::TRecipienteChave> FRecipiente;
};
using IPrivateKey = std::shared_ptr<TPrivateKey>;

class TExtension {
public:
    TExtension(std::string Oid, bool Critica, std::string Valor)
        : FOid(std::move(Oid)), FCritica(Critica), FValor(std::move(Valor)) {}
    // The extension's OID ("2.5.29.17").
    const std::string& OID() const { return FOid; }
    bool IsCritical() const { return FCritica; }
    // The encoded value.
    const std::string& EncodedData() const { return FValor; }
    // The value in readable form. For the alternative names one line per name (CR LF between
    // lines with MultiLine, ", " otherwise); an other name reads "Outro Nome:" and, on the
    // next line, its OID, "=" and its encoded value in hexadecimal bytes separated by blanks.
    // Other extensions as the cryptographic library prints them.
    std::string Format(bool MultiLine) const;

private:
    std::string FOid;
    bool FCritica;
    std::string FValor;
};

class TCertificate {
public:
    // An empty certificate object: every read but CertContext raises until one is set.
    TCertificate() = default;
    TCertificate(const TCertificate&) = delete;
    TCertificate& operator=(const TCertificate&) = delete;

    // Upper-case hexadecimal, most significant byte first.
    std::string SerialNumber() const;
    // "C=BR, O=..., CN=..." in the certificate's order.
    std::string SubjectName() const;
    std::string IssuerName() const;
    // Local date and time.
    TDateTime ValidFromDate() const;
    TDateTime ValidToDate() const;
    // Raises for a certificate without private key.
    IPrivateKey PrivateKey() const;
    std::vector<TExtension> Extensions() const;

    // The certificate's context (ICertContext): a new reference, released by the caller.
    wincrypt::PCCERT_CONTEXT CertContext() const;
    // Makes the object the certificate of a context (it keeps its own reference).
    void SetCertContext(wincrypt::PCCERT_CONTEXT Contexto);

private:
    const wincrypt::CERT_INFO& Info() const;

    wincrypt::TContextoHandle FContexto;
};
using ICertificate2 = std::shared_ptr<TCertificate>;

}  // namespace zori::capicom
