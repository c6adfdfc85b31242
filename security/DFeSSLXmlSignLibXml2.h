#pragma once
// TDFeSSLXmlSignLibXml2: the XML signer over libxml2 (selector xsLibXml2). libxml2
// parses, canonicalises, serialises and validates; the digest and the RSA signature come
// from the facade's cryptographic back end, so this signer works with any back end that
// hashes and signs (with cryNone signing ends in the back end's refusal).
#include "platform/xml/ArvoreGuardada.h"
#include "security/DFeSSLXmlSignClass.h"

namespace zori {

class TDFeSSLXmlSignLibXml2 : public TDFeSSLXmlSignClass {
public:
    explicit TDFeSSLXmlSignLibXml2(TDFeSSL& ADFeSSL);

    std::string_view NomeClasse() const override { return "TDFeSSLXmlSignLibXml2"; }

    // Removes an existing signature of infElement and signs again. Line breaks are
    // removed before signing; the output has none, keeps a UTF-8 declaration of the input
    // and has no declaration otherwise.
    std::string Assinar(const std::string& ConteudoXML, std::string_view docElement, std::string_view infElement,
                        std::string_view SignatureNode, std::string_view SelectionNamespaces,
                        std::string_view IdSignature, std::string_view IdAttr,
                        std::string_view IdSignatureValue) override;
    bool Validar(const std::string& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro) override;
    // Checks the digest of the referenced element, then the signature of SignedInfo with
    // the certificate the document carries; the facade has no certificate loaded
    // afterwards (the next use reloads the configured one).
    bool VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro, std::string_view infElement,
                             std::string_view SignatureNode, std::string_view SelectionNamespaces,
                             std::string_view IdSignature, std::string_view IdAttr) override;

    // This signer always looks for "Signature" in the XML-DSig namespace, whatever the
    // caller passed.
    virtual void VerificarValoresPadrao(std::string& SignatureNode, std::string& SelectionNamespaces);

private:
    // The tree of the last text signed, for the validation of that text with the group
    // written after signing (see TArvoreGuardada): one parse less per document.
    xml::TArvoreGuardada FUltimoAssinado;
};

}  // namespace zori
