/*
 * Checks the XML signature over one element of a document and finds the number that identifies a
 * certificate's holder. Verificar goes from the cheap checks to the costly: the shape of the
 * signature, the embedded certificate (dates, chain, revocation), then the cryptography, done by
 * xmlsec with that certificate's key. The first check that fails ends the work with a cStat and a
 * detail; success carries the digest and the holder's number. The HTTPS front uses the same holder
 * lookup for the client's TLS certificate.
 */
#include "tests/authority/server/pedidos/Assinaturas.h"

#include "tests/authority/server/estado/Chave.h"
#include "tests/authority/server/pedidos/Servicos.h"
#include "tests/authority/server/xml/Compactacao.h"
#include "tests/authority/server/xml/Xml.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <xmlsec/crypto.h>
#include <xmlsec/transforms.h>

#include <stdexcept>
#include <vector>

namespace zori::autoridade {
namespace {

// ConferirForma compares these with the Algorithm attributes as exact text.
// RestringirTransformacoes enables the matching xmlsec transforms, so a change to one set needs
// the same change in the other.
constexpr std::string_view kC14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
constexpr std::string_view kRsaSha1 = "http://www.w3.org/2000/09/xmldsig#rsa-sha1";
constexpr std::string_view kEnveloped = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";
constexpr std::string_view kSha1 = "http://www.w3.org/2000/09/xmldsig#sha1";

TResultadoAssinatura Recusa(int cStat, std::string detalhe) {
    TResultadoAssinatura r;
    r.cStat = cStat;
    r.detalhe = std::move(detalhe);
    return r;
}

xmlNode* Ds(const xmlNode* pai, std::string_view nome) { return Filho(pai, nome, kNamespaceXmlDSig); }

// A missing element counts as a different algorithm, so callers need no null test of their own.
bool Algoritmo(const xmlNode* no, std::string_view esperado) {
    return no != nullptr && Atributo(no, "Algorithm") == esperado;
}

// Empty when the signature has the shape the authority requires; otherwise what differs.
std::string ConferirForma(const xmlNode* assinatura, const std::string& id) {
    const xmlNode* info = Ds(assinatura, "SignedInfo");
    if (info == nullptr) return "sem SignedInfo";
    if (!Algoritmo(Ds(info, "CanonicalizationMethod"), kC14N)) return "canonicalização diferente de C14N 1.0";
    if (!Algoritmo(Ds(info, "SignatureMethod"), kRsaSha1)) return "método de assinatura diferente de RSA-SHA1";
    const std::vector<xmlNode*> referencias = Filhos(info, "Reference", kNamespaceXmlDSig);
    // Verificar reports the DigestValue of the one Reference, so a second would leave part of what
    // was signed out of the result.
    if (referencias.size() != 1) return "número de referências diferente de um";
    const xmlNode* referencia = referencias[0];
    // Ties the signature to the element Verificar found: for Id "NFe35" the URI must be "#NFe35".
    // Without this, a valid signature over another element would pass for this one.
    if (Atributo(referencia, "URI") != "#" + id) return "referência não aponta o elemento assinado";
    const std::vector<xmlNode*> transformacoes = Filhos(Ds(referencia, "Transforms"), "Transform", kNamespaceXmlDSig);
    // The order counts too: enveloped takes the Signature out first, then C14N turns what is left
    // into the bytes to digest.
    if (transformacoes.size() != 2 || !Algoritmo(transformacoes[0], kEnveloped) || !Algoritmo(transformacoes[1], kC14N))
        return "transformações diferentes de enveloped e C14N";
    if (!Algoritmo(Ds(referencia, "DigestMethod"), kSha1)) return "digest diferente de SHA1";
    if (Ds(referencia, "DigestValue") == nullptr || Ds(assinatura, "SignatureValue") == nullptr)
        return "sem DigestValue ou SignatureValue";
    if (Ds(Ds(Ds(assinatura, "KeyInfo"), "X509Data"), "X509Certificate") == nullptr) return "sem X509Certificate";
    return {};
}

// Only the transforms the required shape names run, whatever the signature asks.
bool RestringirTransformacoes(xmlSecDSigCtx* contexto) {
    // References resolve inside the document alone, so verifying does not open a file or an
    // address that a URI names.
    contexto->enabledReferenceUris = xmlSecTransformUriTypeSameDocument;
    for (xmlSecTransformId id : {xmlSecTransformInclC14NId, xmlSecTransformEnvelopedId, xmlSecTransformSha1Id})
        if (xmlSecDSigCtxEnableReferenceTransform(contexto, id) < 0) return false;
    // This second list governs SignedInfo itself, its canonicalization and its RSA-SHA1 signature;
    // xmlsec keeps it apart from the transforms of the references.
    for (xmlSecTransformId id : {xmlSecTransformInclC14NId, xmlSecTransformRsaSha1Id})
        if (xmlSecDSigCtxEnableSignatureTransform(contexto, id) < 0) return false;
    return true;
}

// Copies by the stated length, since ASN.1 data may hold zero bytes; null gives an empty text.
std::string TextoAsn1(const ASN1_STRING* s) {
    return s == nullptr ? std::string()
                        : std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)),
                                      static_cast<std::size_t>(ASN1_STRING_length(s)));
}

}  // namespace

// Looks through the certificate's alternative names first and falls back to the end of the common
// name; empty when neither gives a number.
std::string CnpjDoCertificado(X509* certificado) {
    using TNomes = TDono<GENERAL_NAMES, GENERAL_NAMES_free>;
    // The holder's data: a CPF sits after the eight digits of the birth date.
    struct TOutroNome {
        std::string_view oid;
        std::size_t inicio, tamanho;
    };
    // The order of the table is the precedence: the outer loop goes by identifier, so an entry of
    // the first kind wins even when it comes later in the certificate.
    constexpr TOutroNome kOutrosNomes[] = {{"2.16.76.1.3.3", 0, 14}, {"2.16.76.1.3.1", 8, 11}};
    TNomes nomes(static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(certificado, NID_subject_alt_name, nullptr, nullptr)));
    for (const TOutroNome& procurado : kOutrosNomes)
        for (int i = 0; nomes && i < sk_GENERAL_NAME_num(nomes.get()); ++i) {
            const GENERAL_NAME* nome = sk_GENERAL_NAME_value(nomes.get(), i);
            if (nome->type != GEN_OTHERNAME) continue;
            char oid[64] = "";
            // The final 1 asks for the dotted number even where OpenSSL has a name for the
            // identifier, so the comparison with the table holds.
            OBJ_obj2txt(oid, sizeof oid, nome->d.otherName->type_id, 1);
            const ASN1_TYPE* valor = nome->d.otherName->value;
            // Values of these three types are not kept as a string in the ASN1_TYPE union, so
            // reading asn1_string from them would be invalid.
            if (std::string_view(oid) != procurado.oid || valor == nullptr || valor->type == V_ASN1_BOOLEAN ||
                valor->type == V_ASN1_NULL || valor->type == V_ASN1_OBJECT)
                continue;
            const std::string texto = TextoAsn1(valor->value.asn1_string);
            if (procurado.inicio == 0) return texto;
            // For "0101198011122233344", 19 characters meet 8 + 11 and the cut gives
            // "11122233344". A shorter text, or one without digits there, lets the search go on.
            if (texto.size() >= procurado.inicio + procurado.tamanho &&
                SoDigitos(texto.substr(procurado.inicio, procurado.tamanho), procurado.tamanho))
                return texto.substr(procurado.inicio, procurado.tamanho);
        }
    char comum[256] = "";
    X509_NAME_get_text_by_NID(X509_get_subject_name(certificado), NID_commonName, comum, sizeof comum);
    const std::string_view cn = comum;
    // The last colon counts, so a name with colons of its own still works: "LOJA:
    // SUL:11222333000144" gives "11222333000144". Without a colon the result is empty.
    const std::size_t doisPontos = cn.rfind(':');
    const std::string_view numero =
        doisPontos == std::string_view::npos ? std::string_view() : cn.substr(doisPontos + 1);
    return SoDigitos(numero, 14) || SoDigitos(numero, 11) ? std::string(numero) : std::string();
}

TVerificadorAssinaturas::TVerificadorAssinaturas(const std::string& casPem, const std::string& crlsPem)
    : confiaveis_(X509_STORE_new()), revogacoes_(crlsPem, casPem) {
    TBio bio(BIO_new_mem_buf(casPem.data(), static_cast<int>(casPem.size())));
    int lidos = 0;
    // Reading ends at the first block that does not parse, which is also how the end of the text
    // shows. The store keeps its own reference to each certificate.
    while (TX509 ca{PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)}) {
        X509_STORE_add_cert(confiaveis_.get(), ca.get());
        ++lidos;
    }
    // With no authority every chain would fail with 293, so the mistake shows here at
    // construction.
    if (lidos == 0) throw std::runtime_error("nenhuma autoridade certificadora confiável foi lida");
}

TResultadoAssinatura TVerificadorAssinaturas::Verificar(xmlDoc* documento, xmlNode* dono, std::string_view assinado,
                                                        TInstante agora) const {
    xmlNode* elemento = Filho(dono, assinado, kNamespaceNFe);
    xmlNode* assinatura = Ds(dono, "Signature");
    if (elemento == nullptr || assinatura == nullptr) return Recusa(298, "assinatura ausente");
    const std::string id = Atributo(elemento, "Id");
    if (id.empty()) return Recusa(298, "elemento assinado sem Id");
    if (std::string forma = ConferirForma(assinatura, id); !forma.empty()) return Recusa(298, forma);

    // The certificate: readable, valid at the double's clock, issued by a trusted authority.
    const std::optional<std::string> der =
        DeBase64(Texto(Ds(Ds(Ds(assinatura, "KeyInfo"), "X509Data"), "X509Certificate")));
    // d2i_X509 moves the pointer it is given, so it gets a copy; the bytes in der are read again
    // below to load the key.
    const unsigned char* p = der ? reinterpret_cast<const unsigned char*>(der->data()) : nullptr;
    TX509 certificado(p != nullptr ? d2i_X509(nullptr, &p, static_cast<long>(der->size())) : nullptr);
    if (!certificado) return Recusa(290, "certificado ilegível");
    std::time_t instante = std::chrono::system_clock::to_time_t(agora);
    // OpenSSL answers -1 for equal times as well: a certificate ending at 12:00:00 passes at
    // 11:59:59 and is refused at 12:00:00, while one beginning at that second is accepted. Testing
    // here gives the dates their own code, 291, apart from the chain's 293.
    if (X509_cmp_time(X509_get0_notAfter(certificado.get()), &instante) < 0 ||
        X509_cmp_time(X509_get0_notBefore(certificado.get()), &instante) > 0)
        return Recusa(291, "certificado fora da validade");
    TContextoX509 cadeia(X509_STORE_CTX_new());
    // The last argument, null, passes no extra certificates, so intermediate issuers must be among
    // those read at construction.
    if (!cadeia || X509_STORE_CTX_init(cadeia.get(), confiaveis_.get(), certificado.get(), nullptr) != 1)
        return Recusa(293, "sem memória para a cadeia");
    // Must come before the verification, which would otherwise judge the chain by the system's
    // clock and not by agora.
    X509_STORE_CTX_set_time(cadeia.get(), 0, instante);
    if (X509_verify_cert(cadeia.get()) != 1)
        return Recusa(293, X509_verify_cert_error_string(X509_STORE_CTX_get_error(cadeia.get())));
    if (revogacoes_.Revogado(certificado.get())) return Recusa(294, "certificado revogado");

    // The signature, over the certificate's key.
    xmlAttr* atributoId = xmlHasProp(elemento, reinterpret_cast<const xmlChar*>("Id"));
    const auto* idXml = reinterpret_cast<const xmlChar*>(id.c_str());
    // "#id" resolves through the document's table of IDs, which libxml2 does not fill from a plain
    // Id attribute. The test avoids registering it again when the same document is verified twice.
    if (xmlGetID(documento, idXml) == nullptr) xmlAddID(nullptr, documento, idXml, atributoId);
    TContextoAssinatura contexto(xmlSecDSigCtxCreate(nullptr));
    if (!contexto || !RestringirTransformacoes(contexto.get())) return Recusa(297, "xmlsec sem contexto");
    // With the key set here xmlsec does not look for one in KeyInfo, so the signature is checked
    // with the certificate that passed above. The context frees the key.
    contexto->signKey = xmlSecCryptoAppKeyLoadMemory(reinterpret_cast<const xmlSecByte*>(der->data()),
                                                     static_cast<xmlSecSize>(der->size()), xmlSecKeyDataFormatCertDer,
                                                     nullptr, nullptr, nullptr);
    if (contexto->signKey == nullptr) return Recusa(290, "chave do certificado ilegível");
    if (xmlSecDSigCtxVerify(contexto.get(), assinatura) < 0) return Recusa(297, "xmlsec não conseguiu verificar");
    // A return of zero or more means just that the check ran; whether digest and signature match
    // is in status.
    if (contexto->status != xmlSecDSigStatusSucceeded) return Recusa(297, "assinatura não confere");

    TResultadoAssinatura ok;
    ok.digestValue = Texto(Ds(Ds(Ds(assinatura, "SignedInfo"), "Reference"), "DigestValue"));
    ok.cnpjCertificado = CnpjDoCertificado(certificado.get());
    if (ok.cnpjCertificado.empty()) return Recusa(292, "o certificado não traz CNPJ nem CPF");
    return ok;
}

}  // namespace zori::autoridade
