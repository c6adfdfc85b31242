/*
 * Signs a message in memory and checks signatures with a separate program. AssinarTeste parses the
 * text, finds the element, hangs a signature template beside it, strips the blank text, lets
 * xmlsec fill in the digest, the value and the certificate, and writes the document out again. A
 * step that fails there throws through Exigir, with the step's name in the message.
 * AssinaturaConfere shares only the XML text with it and reports failure as false.
 */
#include "tests/authority/AssinadorTeste.h"

#include "tests/authority/server/xml/Xml.h"
#include "tests/support/TempFolder.h"

#include <xmlsec/base64.h>
#include <xmlsec/crypto.h>
#include <xmlsec/templates.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace zori::test {
namespace {

using namespace autoridade;

// Looks at a node, then its descendants, then its following siblings, so the first match in
// document order wins. An empty list of children gives null.
xmlNode* Procurar(xmlNode* no, std::string_view nome) {
    for (; no != nullptr; no = no->next) {
        if (EhElemento(no, nome, {})) return no;
        if (xmlNode* achado = Procurar(no->children, nome)) return achado;
    }
    return nullptr;
}

// The template's elements, and the certificate the signing adds, are laid out on lines of
// their own; the authority takes no editing characters between a message's tags, so they go
// (before the signature is made, for what it covers).
void SemQuebrasDeLinha(xmlNode* no) {
    for (xmlNode* filho = no->children; filho != nullptr;) {
        // Taken before the node may be freed, since its next pointer is gone afterwards.
        xmlNode* proximo = filho->next;
        // Only blank text goes; text with content, such as a digest, stays.
        if (filho->type == XML_TEXT_NODE && xmlIsBlankNode(filho) != 0) {
            xmlUnlinkNode(filho);
            xmlFreeNode(filho);
        } else if (filho->type == XML_ELEMENT_NODE) {
            SemQuebrasDeLinha(filho);
        }
        filho = proximo;
    }
}

void Exigir(bool ok, const char* passo) {
    if (!ok) throw std::runtime_error(std::string("assinatura de teste: ") + passo);
}

}  // namespace

std::string AssinarTeste(const std::string& xml, std::string_view elemento, const TCertificadoTeste& certificado) {
    IniciarBibliotecasXml();
    // Base64 on one line, as the authority's messages carry it.
    xmlSecBase64SetDefaultLineSize(1 << 20);
    TDocumento doc = LerXml(xml);
    Exigir(doc != nullptr, "XML mal formado");
    xmlNode* assinado = Procurar(xmlDocGetRootElement(doc.get()), elemento);
    Exigir(assinado != nullptr, "elemento a assinar não encontrado");
    const std::string id = Atributo(assinado, "Id");
    // Without a DTD the parser does not know that Id is an identifier, and the reference "#" + id
    // would find no element when signing.
    xmlAddID(nullptr, doc.get(), reinterpret_cast<const xmlChar*>(id.c_str()),
             xmlHasProp(assinado, reinterpret_cast<const xmlChar*>("Id")));

    xmlNode* assinatura =
        xmlSecTmplSignatureCreate(doc.get(), xmlSecTransformInclC14NId, xmlSecTransformRsaSha1Id, nullptr);
    Exigir(assinatura != nullptr && xmlAddChild(assinado->parent, assinatura) != nullptr, "modelo de assinatura");
    const std::string uri = "#" + id;
    xmlNode* referencia = xmlSecTmplSignatureAddReference(assinatura, xmlSecTransformSha1Id, nullptr,
                                                          reinterpret_cast<const xmlChar*>(uri.c_str()), nullptr);
    // The transforms run in the order they are added: the enveloped signature is left out first,
    // then the rest is canonicalised into the bytes that are hashed.
    Exigir(referencia != nullptr &&
               xmlSecTmplReferenceAddTransform(referencia, xmlSecTransformEnvelopedId) != nullptr &&
               xmlSecTmplReferenceAddTransform(referencia, xmlSecTransformInclC14NId) != nullptr,
           "referência");
    xmlNode* info = xmlSecTmplSignatureEnsureKeyInfo(assinatura, nullptr);
    Exigir(info != nullptr && xmlSecTmplKeyInfoAddX509Data(info) != nullptr, "KeyInfo");

    SemQuebrasDeLinha(assinatura);

    TContextoAssinatura contexto(xmlSecDSigCtxCreate(nullptr));
    contexto->signKey = xmlSecCryptoAppKeyLoadMemory(reinterpret_cast<const xmlSecByte*>(certificado.chavePem.data()),
                                                     static_cast<xmlSecSize>(certificado.chavePem.size()),
                                                     xmlSecKeyDataFormatPem, nullptr, nullptr, nullptr);
    Exigir(contexto->signKey != nullptr, "chave");
    // The certificate is attached to the key, which is where xmlsec takes it from to fill the
    // empty X509Data.
    Exigir(xmlSecCryptoAppKeyCertLoadMemory(contexto->signKey,
                                            reinterpret_cast<const xmlSecByte*>(certificado.certPem.data()),
                                            static_cast<xmlSecSize>(certificado.certPem.size()),
                                            xmlSecKeyDataFormatPem) == 0,
           "certificado");
    Exigir(xmlSecDSigCtxSign(contexto.get(), assinatura) == 0, "xmlSecDSigCtxSign");
    // The certificate the signing wrote into KeyInfo, which the signature does not cover.
    SemQuebrasDeLinha(assinatura);
    return XmlExterno(xmlDocGetRootElement(doc.get()));
}

bool AssinaturaConfere(const std::string& xml, std::string_view elemento) {
    quiravel::test::TempFolder pasta;
    const std::filesystem::path arquivo = pasta.Path() / "assinado.xml";
    // The unnamed stream closes at the end of this statement, so the file is complete before
    // xmlsec1 reads it.
    std::ofstream(arquivo, std::ios::binary) << xml;
    // Id has to be declared for this element name here too, or the reference would not resolve.
    // The output is dropped because only the exit status counts.
    const std::string comando = "xmlsec1 --verify --insecure --id-attr:Id " + std::string(elemento) + " '" +
                                arquivo.string() + "' > /dev/null 2>&1";
    return std::system(comando.c_str()) == 0;
}

}  // namespace zori::test
