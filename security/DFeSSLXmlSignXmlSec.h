#pragma once
// TDFeSSLXmlSignXmlSec: the XML signer over the XML Security Library (selector xsXmlSec)
// with its OpenSSL engine. xmlsec canonicalises, digests and signs itself with the key of
// the certificate the facade opened (TDFeSSL::CertContextPFX); libxml2 validates. The library is started once per process
// and stopped when the process ends.
#include "platform/xml/ArvoreGuardada.h"
#include "security/DFeSSLXmlSignClass.h"

#include <string>

namespace zori {

// Starts xmlsec with the crypto engine named ("openssl"; only "mscrypto" asks for another,
// which this build does not have). Does nothing once started, whatever engine is asked
// for. Raises the library's start messages.
void InitXmlSec(std::string_view XMLSecCryptoLib);
// Stops xmlsec when it was started (registered to run at process end).
void ShutDownXmlSec();

class TDFeSSLXmlSignXmlSec : public TDFeSSLXmlSignClass {
public:
    explicit TDFeSSLXmlSignXmlSec(TDFeSSL& ADFeSSL);
    ~TDFeSSLXmlSignXmlSec() override;

    std::string_view NomeClasse() const override { return "TDFeSSLXmlSignXmlSec"; }

    // Signs (or re-signs an existing Signature in place). Line breaks are removed before
    // signing and xmlsec writes Base64 on one line, so the tidy-up afterwards never
    // touches signed content.
    std::string Assinar(const std::string& ConteudoXML, std::string_view docElement, std::string_view infElement,
                        std::string_view SignatureNode, std::string_view SelectionNamespaces,
                        std::string_view IdSignature, std::string_view IdAttr,
                        std::string_view IdSignatureValue) override;
    bool Validar(const std::string& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro) override;
    // Verifies against the certificate the document carries; references outside the
    // document are never followed.
    bool VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro, std::string_view infElement,
                             std::string_view SignatureNode, std::string_view SelectionNamespaces,
                             std::string_view IdSignature, std::string_view IdAttr) override;

    // SignatureNode without prefix ("Signature" when empty); SelectionNamespaces reduced to
    // the namespace identifier (the XML-DSig one when empty).
    void VerificarValoresPadrao(std::string& SignatureNode, std::string& SelectionNamespaces) const;

private:
    // The tree of the last text signed, for the validation of that text with the group
    // written after signing (see TArvoreGuardada): one parse less per document.
    xml::TArvoreGuardada FUltimoAssinado;
};

}  // namespace zori
