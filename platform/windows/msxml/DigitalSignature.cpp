/*
 * Signs and verifies the Signature element given to setSignature, with xmlsec doing the XML work
 * on the tree that the element's node shares. A key object wraps either a container reached
 * through an open provider or the public key of a certificate; sign accepts only the first, verify
 * takes both. Signing first asks the provider about the algorithms and the container for
 * authorisation, and only then changes the document. Both operations get their xmlsec context from
 * NovoContexto, and setSignature must have accepted an element before either is called.
 */
#include "platform/windows/msxml/DigitalSignature.h"

#include "platform/Base64.h"
#include "platform/Charset.h"
#include "platform/crypto/OpenSSLHandles.h"
#include "platform/xml/XmlSec.h"
#include "platform/xml/XmlSupport.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <vector>

namespace zori::msxml {
namespace {

using com::EOleException;
using namespace zori::wincrypt;

constexpr std::string_view kXmlDSig = "http://www.w3.org/2000/09/xmldsig#";

// Pairs an algorithm URI with the CryptoAPI hash it needs. Signature and digest methods share the
// table, so rsa-sha256 and plain sha256 both lead to CALG_SHA_256.
struct TAlgoritmoDaAssinatura {
    std::string_view uri;
    ALG_ID digest;
};

// The digest each algorithm of a signature needs from the key's provider.
constexpr TAlgoritmoDaAssinatura kAlgoritmos[] = {
    {"http://www.w3.org/2000/09/xmldsig#rsa-sha1", CALG_SHA1},
    {"http://www.w3.org/2000/09/xmldsig#sha1", CALG_SHA1},
    {"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256", CALG_SHA_256},
    {"http://www.w3.org/2001/04/xmlenc#sha256", CALG_SHA_256},
    {"http://www.w3.org/2001/04/xmldsig-more#rsa-sha512", CALG_SHA_512},
    {"http://www.w3.org/2001/04/xmlenc#sha512", CALG_SHA_512},
};

bool EhDoXmlDSig(xmlNode* no, std::string_view nome) { return xml::LibXmlNodeWasFound(no, nome, kXmlDSig); }

// The Algorithm of every SignatureMethod and DigestMethod below the signature.
void ColetarAlgoritmos(xmlNode* no, std::vector<std::string>& algoritmos) {
    // Recurses because the DigestMethod elements sit deeper, inside the references of SignedInfo.
    // Repeated algorithms are collected again, one entry for each element.
    for (xmlNode* filho = no->children; filho != nullptr; filho = filho->next) {
        if (filho->type != XML_ELEMENT_NODE) continue;
        if (EhDoXmlDSig(filho, "SignatureMethod") || EhDoXmlDSig(filho, "DigestMethod")) {
            // xmlGetProp answers a copy that the caller must free, hence the owning wrapper.
            xml::TXmlTexto valor(xmlGetProp(filho, BAD_CAST "Algorithm"));
            algoritmos.push_back(xml::TextoDe(valor.get()));
        }
        ColetarAlgoritmos(filho, algoritmos);
    }
}

// Refuses, as the provider would, a digest the key's provider does not compute.
void ConferirAlgoritmos(HCRYPTPROV provedor, xmlNode* assinatura) {
    std::vector<std::string> algoritmos;
    ColetarAlgoritmos(assinatura, algoritmos);
    for (const std::string& uri : algoritmos) {
        const auto* a = std::find_if(std::begin(kAlgoritmos), std::end(kAlgoritmos),
                                     [&](const TAlgoritmoDaAssinatura& x) { return x.uri == uri; });
        if (a == std::end(kAlgoritmos)) throw EOleException("Algoritmo não suportado: " + uri, com::E_NOTIMPL);
        // This hash never receives data: being able to create it is the whole test. The digests
        // written to the document are computed by xmlsec during the signing.
        THashHandle hash;
        if (!CryptCreateHash(provedor, a->digest, nullptr, 0, hash.out()))
            com::ErroDaPlataforma("O provedor da chave não calcula " + uri, GetLastError());
    }
}

xmlNode* KeyInfo(xmlNode* assinatura) {
    for (xmlNode* filho = assinatura->children; filho != nullptr; filho = filho->next)
        if (EhDoXmlDSig(filho, "KeyInfo")) return filho;
    // A new element is appended as the last child and reuses the signature's own namespace, so it
    // carries the same prefix.
    return xmlNewChild(assinatura, assinatura->ns, BAD_CAST "KeyInfo", nullptr);
}

void EsvaziarKeyInfo(xmlNode* assinatura) {
    xmlNode* keyInfo = KeyInfo(assinatura);
    // Unlinking moves children on to the next sibling, which is what ends the loop.
    while (xmlNode* filho = keyInfo->children) {
        xmlUnlinkNode(filho);
        xmlFreeNode(filho);
    }
}

std::string DerBase64(X509* certificado) {
    unsigned char* der = nullptr;
    // With a null pointer given, i2d_X509 allocates the buffer itself, so it has to be released
    // with OPENSSL_free.
    const int n = i2d_X509(certificado, &der);
    std::string bytes = n > 0 ? std::string(reinterpret_cast<const char*>(der), static_cast<std::size_t>(n)) : "";
    OPENSSL_free(der);
    return EncodeBase64(bytes);
}

// The certificates of the key: those of the store whose public key it is, else the
// certificate of its container.
std::vector<std::string> CertificadosDaChave(const TXMLDSigKey& chave, const capicom::IStore3& store) {
    std::vector<std::string> certificados;
    // An open store decides alone: when none of its certificates has the key, the list stays empty
    // and the container is not consulted. Several certificates of the same key are all taken.
    if (store && store->Handle()) {
        // As in CryptoAPI, passing the former context to the next call releases it, so the loop
        // frees nothing itself.
        for (PCCERT_CONTEXT c = CertEnumCertificatesInStore(store->Handle(), nullptr); c != nullptr;
             c = CertEnumCertificatesInStore(store->Handle(), c)) {
            X509* x = CertificadoDoContexto(c)->Certificado();
            // EVP_PKEY_eq answers 0 or a negative number for keys that differ or cannot be
            // compared, so only 1 is a match.
            if (EVP_PKEY_eq(X509_get0_pubkey(x), chave.Chave()) == 1) certificados.push_back(DerBase64(x));
        }
        // Comparing unlike keys may leave entries in OpenSSL's error queue, which later calls
        // would take for their own.
        ERR_clear_error();
    } else if (chave.Recipiente()) {
        certificados.push_back(DerBase64(chave.Recipiente()->Contexto()->Certificado()));
    }
    return certificados;
}

void EscreverCertificados(xmlNode* assinatura, const std::vector<std::string>& certificados) {
    // Avoids leaving an X509Data with nothing in it.
    if (certificados.empty()) return;
    xmlNode* dados = xmlNewChild(KeyInfo(assinatura), assinatura->ns, BAD_CAST "X509Data", nullptr);
    for (const std::string& c : certificados)
        xmlNewTextChild(dados, assinatura->ns, BAD_CAST "X509Certificate", BAD_CAST c.c_str());
}

// The library has to be initialised before a context is created, and the Id attributes registered
// before the context is used, or a reference such as "#abc" finds no element. The caller gets a
// context with its key already set, so xmlsec does not look for one in KeyInfo.
xml::TDSigCtx NovoContexto(const TXMLDSigKey& chave, xmlDoc* doc) {
    xml::IniciarXmlSec("openssl");
    // References "#id" point at the elements' Id attributes.
    xml::RegistrarIds(doc, "", "Id");
    xml::TDSigCtx ctx(xmlSecDSigCtxCreate(nullptr));
    if (!ctx || !xml::RestringirReferencias(ctx.get()))
        throw EOleException("Falha ao criar o contexto de assinatura", com::E_FAIL);
    // release() hands the key over: the context destroys it together with itself.
    ctx->signKey = xml::ChaveXmlSec(chave.Chave()).release();
    if (ctx->signKey == nullptr) throw EOleException("A chave não pode ser usada na assinatura", com::E_INVALIDARG);
    // Errors from earlier work are dropped, so that UltimoErroXmlSec tells about the coming
    // operation.
    xml::LimparErroXmlSec();
    return ctx;
}

}  // namespace

TXMLDSigKey::TXMLDSigKey(TProvedorHandle Provedor, std::shared_ptr<TRecipienteChave> Recipiente)
    : FProvedor(std::move(Provedor)), FRecipiente(std::move(Recipiente)) {}

TXMLDSigKey::TXMLDSigKey(std::shared_ptr<EVP_PKEY> Publica) : FPublica(std::move(Publica)) {}

// A container's key goes first; a key made from a certificate has no container and answers its
// public key.
EVP_PKEY* TXMLDSigKey::Chave() const { return FRecipiente ? FRecipiente->Contexto()->Chave() : FPublica.get(); }

void TMXDigitalSignature50::setSignature(const IXMLDOMNode& Assinatura) {
    // A null node or another element clears the former signature too, and sign and verify then
    // raise E_UNEXPECTED.
    FAssinatura = Assinatura && EhDoXmlDSig(Assinatura->No(), "Signature") ? Assinatura : nullptr;
}

IXMLDSigKey TMXDigitalSignature50::createKeyFromCSP(int ProviderType, std::string_view ProviderName,
                                                    std::string_view ContainerName, int) {
    if (static_cast<DWORD>(ProviderType) != PROV_RSA_FULL)
        throw EOleException("Provider type not supported.", static_cast<com::HRESULT>(NTE_BAD_PROV_TYPE));
    const std::u16string recipiente = Utf8ToUtf16(ContainerName);
    const std::u16string provedor = Utf8ToUtf16(ProviderName);
    TProvedorHandle handle;
    // A null provider name asks for the default provider of the type, which an empty text would
    // not.
    if (!CryptAcquireContextW(handle.out(), recipiente.c_str(), provedor.empty() ? nullptr : provedor.c_str(),
                              static_cast<DWORD>(ProviderType), 0))
        com::ErroDaPlataforma("Não foi possível abrir o recipiente da chave \"" + std::string(ContainerName) + "\"",
                              GetLastError());
    // Must come before the move on the next line, which empties the handle.
    auto dono = RecipienteDoProvedor(handle.get());
    return std::make_shared<TXMLDSigKey>(std::move(handle), std::move(dono));
}

IXMLDSigKey TMXDigitalSignature50::createKeyFromNode(const IXMLDOMNode& No) {
    if (!No) return nullptr;
    // Text that is not Base64 becomes an empty one, which gives no certificate and, in the end, a
    // null key.
    const std::string der = DecodeBase64(No->text()).value_or(std::string());
    // d2i_X509 advances the pointer it is given, so it gets one of its own.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
    openssl::TX509 certificado(der.empty() ? nullptr : d2i_X509(nullptr, &p, static_cast<long>(der.size())));
    // Answers a reference of its own, so the key outlives the certificate freed at the end of this
    // method; the shared_ptr below releases it.
    EVP_PKEY* publica = certificado ? X509_get_pubkey(certificado.get()) : nullptr;
    ERR_clear_error();
    if (publica == nullptr) return nullptr;
    return std::make_shared<TXMLDSigKey>(std::shared_ptr<EVP_PKEY>(publica, EVP_PKEY_free));
}

IXMLDSigKey TMXDigitalSignature50::sign(const IXMLDSigKey& Chave, int Flags) {
    if (!FAssinatura) throw EOleException("Nenhum elemento de assinatura definido", com::E_UNEXPECTED);
    // A key from createKeyFromNode has no container and is refused here.
    if (!Chave || !Chave->Recipiente()) throw EOleException("A chave não tem chave privada", com::E_INVALIDARG);
    xmlNode* assinatura = FAssinatura->No();
    // This check and the authorisation come before any change, so a refusal by either leaves the
    // document as it was.
    ConferirAlgoritmos(Chave->Provedor(), assinatura);
    if (const DWORD autorizacao = Chave->Recipiente()->AutorizarAssinatura(); autorizacao != 0)
        com::ErroDaPlataforma("A chave não pôde assinar", autorizacao);

    // Removes what an earlier signing or a template left, so that certificates of another key do
    // not stay beside the new signature. From here on, a failure leaves KeyInfo already emptied.
    EsvaziarKeyInfo(assinatura);
    xml::TDSigCtx ctx = NovoContexto(*Chave, FAssinatura->Documento());
    if (xmlSecDSigCtxSign(ctx.get(), assinatura) < 0)
        throw EOleException("Falha ao assinar o documento: " + xml::UltimoErroXmlSec(), com::E_FAIL);
    // KeyInfo can be filled after the signing, because SignatureValue covers SignedInfo and an
    // enveloped signature leaves its own Signature element out of the digest.
    if (Flags & CERTIFICATES) EscreverCertificados(assinatura, CertificadosDaChave(*Chave, FStore));
    return Chave;
}

IXMLDSigKey TMXDigitalSignature50::verify(const IXMLDSigKey& Chave) {
    if (!FAssinatura) throw EOleException("Nenhum elemento de assinatura definido", com::E_UNEXPECTED);
    if (!Chave) throw EOleException("Nenhuma chave para verificar a assinatura", com::E_INVALIDARG);
    xml::TDSigCtx ctx = NovoContexto(*Chave, FAssinatura->Documento());
    // A negative answer means the verification could not be carried out, for example for a
    // malformed signature. A signature that merely does not match still returns 0, so the status
    // below must be tested as well.
    if (xmlSecDSigCtxVerify(ctx.get(), FAssinatura->No()) < 0)
        throw EOleException("Falha ao verificar a assinatura: " + xml::UltimoErroXmlSec(), com::E_FAIL);
    if (ctx->status != xmlSecDSigStatusSucceeded)
        throw EOleException("A assinatura digital não confere com o conteúdo assinado",
                            static_cast<com::HRESULT>(NTE_BAD_SIGNATURE));
    return Chave;
}

}  // namespace zori::msxml
