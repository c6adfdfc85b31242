#pragma once
// TDFeSSLXmlSignMsXmlCapicom: the MSXML signer that takes the private key from the CAPICOM
// back end's certificate object (selector xsMsXmlCapicom); with that back end the
// application's default signer. Validation and verification are the MSXML signer's.
#include "security/DFeSSLXmlSignMsXml.h"

namespace zori {

class TDFeSSLXmlSignMsXmlCapicom : public TDFeSSLXmlSignMsXml {
public:
    using TDFeSSLXmlSignMsXml::TDFeSSLXmlSignMsXml;

    std::string_view NomeClasse() const override { return "TDFeSSLXmlSignMsXmlCapicom"; }

    // Raises "Erro de configuração. SSLCryptClass não é TDFeCapicom" unless the facade's
    // back end is the CAPICOM one, "É preciso carregar o template antes de assinar.", "Erro
    // ao criar a chave do CSP." and "Assinatura Falhou.". Of the certificates written into
    // KeyInfo only the last stays.
    std::string Assinar(const std::string& ConteudoXML, std::string_view docElement, std::string_view infElement,
                        std::string_view SignatureNode, std::string_view SelectionNamespaces,
                        std::string_view IdSignature, std::string_view IdAttr,
                        std::string_view IdSignatureValue) override;
};

}  // namespace zori
