#pragma once
// TDFeSSLXmlSignMsXml: the XML signer over the platform's MSXML objects (selector xsMsXml).
// It signs with the private key of the certificate's key container (the provider and
// container the certificate's key information names), validates with MSXML's schema cache
// and verifies against the certificate the signature carries. TDFeSSLXmlSignMsXmlCapicom
// derives from it and takes the key from the CAPICOM back end's certificate object.
//
// Line breaks are removed before signing, so nothing signed changes afterwards; the text
// passes through the system's 8-bit code page (Windows-1252) first, as the documents are
// written in it. MSXML's own failures propagate as com::EOleException.
#include "platform/windows/msxml/DigitalSignature.h"
#include "platform/xml/ArvoreGuardada.h"
#include "security/DFeSSLXmlSignClass.h"

#include <memory>
#include <string>

namespace zori {

namespace http {
class TCertContext;
}
struct TContextoDaChave;

class TDFeSSLXmlSignMsXml : public TDFeSSLXmlSignClass {
public:
    explicit TDFeSSLXmlSignMsXml(TDFeSSL& ADFeSSL);

    std::string_view NomeClasse() const override { return "TDFeSSLXmlSignMsXml"; }

    // Signs (an existing Signature found with the default SignatureNode is signed again in
    // place). infElement is not used: the reference comes from docElement and IdAttr. Raises
    // "Erro ao inicializar biblioteca COM", "Não foi possível carregar XML" + CR LF + the
    // text, "Erro ao encontrar nó para Assinatura", "Falha ao obter a Chave Privada do
    // Certificado para Assinatura." and "Assinatura Falhou.".
    std::string Assinar(const std::string& ConteudoXML, std::string_view docElement, std::string_view infElement,
                        std::string_view SignatureNode, std::string_view SelectionNamespaces,
                        std::string_view IdSignature, std::string_view IdAttr,
                        std::string_view IdSignatureValue) override;
    // Against the schema file under the facade's NameSpaceURI; the first error's reason. A
    // text that does not parse gives "Não foi possível carregar o arquivo." with "Err: ",
    // "Lin: " and "Pos: ".
    bool Validar(const std::string& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro) override;
    // Against the certificate the signature carries. infElement, IdSignature and IdAttr are
    // not used.
    bool VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro, std::string_view infElement,
                             std::string_view SignatureNode, std::string_view SelectionNamespaces,
                             std::string_view IdSignature, std::string_view IdAttr) override;

    // An empty SignatureNode becomes ".//ds:Signature"; SelectionNamespaces always begins
    // with the declaration of the prefix ds for the XML-DSig namespace.
    void VerificarValoresPadrao(std::string& SignatureNode, std::string& SelectionNamespaces) const;

protected:
    // The document with its Signature template (or the signature it already had), loaded
    // and given the search namespaces; the certificate is loaded first.
    std::unique_ptr<msxml::TDOMDocument50> PrepararDocumento(const std::string& ConteudoXML,
                                                             std::string_view docElement, std::string& SignatureNode,
                                                             std::string& SelectionNamespaces,
                                                             std::string_view IdSignature, std::string_view IdAttr,
                                                             std::string_view IdSignatureValue);
    // createKeyFromCSP; a provider type MSXML refuses ("provider type" ... "not supported")
    // is tried once more as the RSA full provider of name ProvedorDaNovaTentativa. Any other
    // failure gives no key.
    static msxml::IXMLDSigKey CriarChave(msxml::TMXDigitalSignature50& Assinatura, int ProviderType,
                                         const std::string& ProviderName, const std::string& ContainerName,
                                         const std::string& ProvedorDaNovaTentativa);
    // Signs with the key (certificates into KeyInfo) and tidies the document's text.
    // Raises "Assinatura Falhou." when no key comes back.
    static std::string AssinarETratar(msxml::TMXDigitalSignature50& Assinatura, const msxml::IXMLDSigKey& Chave,
                                      const msxml::TDOMDocument50& Documento, std::string_view X509DER);

private:
    // The key of the certificate: of the CryptoAPI back end's context, or of the certificate
    // another back end holds, imported once and kept while the facade hands the same one.
    msxml::IXMLDSigKey ChaveDoCertificado(msxml::TMXDigitalSignature50& Assinatura);
    static msxml::IXMLDSigKey ChaveDoContexto(msxml::TMXDigitalSignature50& Assinatura,
                                              const TContextoDaChave& Contexto);

    // The certificate last imported, with its store and context, and the key made from them
    // (the store keeps the key container registered).
    struct TChaveImportada {
        std::shared_ptr<const http::TCertContext> aberto;
        std::shared_ptr<const TContextoDaChave> contexto;
        msxml::IXMLDSigKey chave;
    };
    TChaveImportada FChaveImportada;
    // The tree of the last text signed, for the validation of that text with the group
    // written after signing (see TArvoreGuardada): one parse less per document.
    xml::TArvoreGuardada FUltimoAssinado;
};

}  // namespace zori
