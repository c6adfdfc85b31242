#pragma once
// TDFeSSLXmlSignClass: the base of the XML signers of the security layer. It fixes the
// contract (sign, validate against a schema, verify a signature) and offers the helpers the
// signers share: inserting the Signature template, reading the signature algorithm of a
// signed text and tidying a signed text. The facade holds a plain instance for the
// selector xsNone, which refuses every operation.
//
// XML handed to a signer is in UTF-8 form. The signed result never carries a line break:
// signers remove line breaks before they sign, so nothing covered by the signature
// changes afterwards.
#include "platform/TextoXMLDocumento.h"
#include "security/SSLTypes.h"

#include <string>
#include <string_view>

namespace zori {

class TDFeSSL;

// Every line feed and carriage return removed.
std::string RemoverQuebrasDeLinha(std::string_view XML);

class TDFeSSLXmlSignClass {
public:
    // ADFeSSL must outlive the signer; its digest, certificate and settings are read on use.
    explicit TDFeSSLXmlSignClass(TDFeSSL& ADFeSSL);
    virtual ~TDFeSSLXmlSignClass();
    TDFeSSLXmlSignClass(const TDFeSSLXmlSignClass&) = delete;
    TDFeSSLXmlSignClass& operator=(const TDFeSSLXmlSignClass&) = delete;

    virtual std::string_view NomeClasse() const { return "TDFeSSLXmlSignClass"; }

    // Signs ConteudoXML with an enveloped signature placed as the last child of
    // docElement, over infElement. SignatureNode and SelectionNamespaces tell how to find
    // an existing Signature; IdSignature and IdSignatureValue are inserted verbatim into
    // the Signature and SignatureValue start tags; IdAttr names the identifier attribute
    // ("Id" when empty). Returns the signed XML.
    virtual std::string Assinar(const std::string& ConteudoXML, std::string_view docElement,
                                std::string_view infElement, std::string_view SignatureNode,
                                std::string_view SelectionNamespaces, std::string_view IdSignature,
                                std::string_view IdAttr, std::string_view IdSignatureValue);
    // Schema validation. A finding in the document gives false with MsgErro.
    virtual bool Validar(const std::string& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro);
    // Verification of the enveloped signature against the certificate the document
    // carries. A finding in the document gives false with MsgErro.
    virtual bool VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro, std::string_view infElement,
                                     std::string_view SignatureNode, std::string_view SelectionNamespaces,
                                     std::string_view IdSignature, std::string_view IdAttr);

    // The text with an empty Signature template (reference from EncontrarURI, algorithms
    // from the facade's SSLDgst) inserted before the last "</" + docElement + ">".
    // Raises "Não encontrei final do elemento: " + that closing tag when there is none.
    std::string AdicionarSignatureElement(const std::string& ConteudoXML, bool AddX509Data, std::string_view docElement,
                                          std::string_view IdSignature, std::string_view IdAttr,
                                          std::string_view IdSignatureValue);

    // Tidy-up of a signed text: a non-UTF-8 declaration is removed, line breaks are
    // removed, KeyInfo keeps exactly one certificate (X509DER when given, otherwise the
    // last one the library wrote), and blanks inside the signature value and certificate
    // are removed.
    static std::string AjustarXMLAssinado(const std::string& ConteudoXML, std::string_view X509DER);

    // The digest of an existing signature, from its SignatureMethod algorithm. Raises
    // when the algorithm is missing or not one of rsa-sha1, rsa-sha256, rsa-sha512.
    static TSSLDgst GetSignDigestAlgorithm(std::string_view XML);

protected:
    TDFeSSL& DFeSSL() const { return FpDFeSSL; }

private:
    TDFeSSL& FpDFeSSL;
};

}  // namespace zori
