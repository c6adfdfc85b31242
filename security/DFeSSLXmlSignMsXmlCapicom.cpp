/*
 * Signs with the key that the CAPICOM back end's certificate object describes, and leaves document
 * preparation, key creation and the final tidying to the base class. Unlike the base's own signing
 * it keeps no tree for a later validation and caches no key.
 */
#include "security/DFeSSLXmlSignMsXmlCapicom.h"

#include "platform/ZORiDFeException.h"
#include "security/DFeCapicom.h"
#include "security/DFeSSL.h"

namespace zori {

std::string TDFeSSLXmlSignMsXmlCapicom::Assinar(const std::string& ConteudoXML, std::string_view docElement,
                                                std::string_view, std::string_view SignatureNode,
                                                std::string_view SelectionNamespaces, std::string_view IdSignature,
                                                std::string_view IdAttr, std::string_view IdSignatureValue) {
    // Checked before any other work, because the certificate and the store used below exist only
    // on this back end.
    auto* capicom = dynamic_cast<TDFeCapicom*>(&DFeSSL().SSLCryptClass());
    if (capicom == nullptr) throw EZORiDFeException("Erro de configuração. SSLCryptClass não é TDFeCapicom");
    // COM is initialised for the signing; its answer is not judged here.
    const com::TComInicializado inicializacao;
    std::string no(SignatureNode);
    std::string ns(SelectionNamespaces);
    const auto documento = PrepararDocumento(ConteudoXML, docElement, no, ns, IdSignature, IdAttr, IdSignatureValue);

    msxml::TMXDigitalSignature50 assinatura;
    assinatura.setSignature(documento->selectSingleNode(no));
    if (!assinatura.signature()) throw EZORiDFeException("É preciso carregar o template antes de assinar.");

    const capicom::IPrivateKey chavePrivada = capicom->Certificado()->PrivateKey();
    // The store must be set before signing: MSXML takes from it the certificates it writes into
    // KeyInfo.
    assinatura.setStore(capicom->Store());
    // The empty last argument means that a retry names no particular provider, only the RSA full
    // type.
    const msxml::IXMLDSigKey chave = CriarChave(assinatura, chavePrivada->ProviderType(), chavePrivada->ProviderName(),
                                                chavePrivada->ContainerName(), std::string());
    if (!chave) throw EZORiDFeException("Erro ao criar a chave do CSP.");
    return AssinarETratar(assinatura, chave, *documento, {});
}

}  // namespace zori
