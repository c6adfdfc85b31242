/*
 * Signs, schema-checks and verifies XML on a libxml2 tree, leaving hashing and RSA work to the
 * TDFeSSL facade. Signing parses the text, drops an earlier signature, canonicalises the
 * referenced part, adds a signature template and fills its values in place. Verification finds and
 * canonicalises the same part with the signature left out, so the helpers of the unnamed namespace
 * serve both sides and a change to them must keep both in step. Signing may leave its tree in
 * FUltimoAssinado, which the schema check takes before it resorts to parsing.
 */
#include "security/DFeSSLXmlSignLibXml2.h"

#include "platform/Base64.h"
#include "platform/ZORiDFeException.h"
#include "platform/xml/XmlSupport.h"
#include "security/DFeSSL.h"
#include "security/SignatureTemplate.h"

#include <libxml/tree.h>

namespace zori {
namespace {

std::string MensagemDeParse(const xml::TXmlErro& erro) {
    return "Erro: Falha ao interpretar o XML \"xmlParseDoc\"" + erro.Detalhe();
}

// The canonical form of an element found by name (the whole document for an empty name).
std::string CanonC14n(xmlDoc* doc, std::string_view nome, xmlNode* excluido = nullptr) {
    xmlNode* raiz = xmlDocGetRootElement(doc);
    xmlNode* apice = nullptr;
    const std::string_view semPrefixo = xml::SemPrefixo(nome);
    // With an empty name apice stays null, which xml::C14N takes as the whole document; the root
    // is needed only for the search by name.
    if (!semPrefixo.empty()) {
        if (raiz == nullptr) throw EZORiDFeException("Erro: Falha ao localizar o nó Raiz");
        apice = xml::LibXmlLookUpNode(raiz, semPrefixo, "");
        if (apice == nullptr) throw EZORiDFeException("Erro: Falha ao localizar o nó de Assinatura");
    }
    const std::string c14n = xml::C14N(doc, apice, excluido);
    // The canonical form of an element holds at least its tags, so an empty result can only be a
    // failure; passing it on would hash nothing as if it were the data.
    if (c14n.empty()) throw EZORiDFeException("Erro ao aplicar transformação C14N");
    return c14n;
}

// For callers that already hold the node, so no search by name is made. A null elemento means the
// whole document, which VerificarAssinatura uses for an empty URI; excluido is the subtree left
// out of the result.
std::string CanonDoElemento(xmlDoc* doc, xmlNode* elemento, xmlNode* excluido = nullptr) {
    const std::string c14n = xml::C14N(doc, elemento, excluido);
    if (c14n.empty()) throw EZORiDFeException("Erro ao aplicar transformação C14N");
    return c14n;
}

xmlNode* Filho(xmlNode* assinatura, std::string_view nome, const std::string& mensagem) {
    // The search starts at the signature, not at the document's root, and a missing child raises
    // the caller's message instead of giving null.
    xmlNode* no = xml::LibXmlLookUpNode(assinatura, nome, "");
    if (no == nullptr) throw EZORiDFeException(mensagem);
    return no;
}

void DefinirConteudo(xmlNode* no, const std::string& texto) {
    // Clearing first turns the append below into a replacement. The append takes raw text with its
    // length, whereas xmlNodeSetContent would read an "&" in the text as the start of an entity.
    xmlNodeSetContent(no, nullptr);
    xmlNodeAddContentLen(no, reinterpret_cast<const xmlChar*>(texto.data()), static_cast<int>(texto.size()));
}

// The element a reference "#id" points at: by its identifier, else the signed element
// by name.
xmlNode* ElementoReferenciado(xmlDoc* doc, std::string_view uri, std::string_view idAttr, std::string_view infElement) {
    xmlNode* raiz = xmlDocGetRootElement(doc);
    // The identifier wins over the name; an empty idAttr means the attribute "Id". The name is
    // tried only when no element carries the identifier.
    if (xmlNode* porId = xml::ElementoPorId(raiz, idAttr.empty() ? "Id" : idAttr, uri)) return porId;
    const std::string_view nome = xml::SemPrefixo(infElement);
    return nome.empty() ? nullptr : xml::LibXmlLookUpNode(raiz, nome, "");
}

}  // namespace

TDFeSSLXmlSignLibXml2::TDFeSSLXmlSignLibXml2(TDFeSSL& ADFeSSL) : TDFeSSLXmlSignClass(ADFeSSL) {}

void TDFeSSLXmlSignLibXml2::VerificarValoresPadrao(std::string& SignatureNode, std::string& SelectionNamespaces) {
    SignatureNode = "Signature";
    SelectionNamespaces = kXmlDSigNamespace;
}

std::string TDFeSSLXmlSignLibXml2::Assinar(const std::string& ConteudoXML, std::string_view docElement,
                                           std::string_view infElement, std::string_view SignatureNode,
                                           std::string_view SelectionNamespaces, std::string_view IdSignature,
                                           std::string_view IdAttr, std::string_view IdSignatureValue) {
    // Asked of the input itself, because the conversion below may give the text a declaration that
    // the caller never wrote.
    const bool declaravaUtf8 = XmlEhUTF8(ConteudoXML);
    // Line breaks go before anything is signed, so nothing signed changes afterwards.
    const std::string xmlTexto = ConverteXMLtoUTF8(RemoverQuebrasDeLinha(ConteudoXML));

    // One URI serves both uses further down: it chooses the data to hash and it is written into
    // the template's Reference, so the two can't disagree.
    const std::string uri = EncontrarURI(xmlTexto, docElement, IdAttr);
    xml::TXmlErro erro;
    xml::TXmlDoc doc = xml::ParseSeguro(xmlTexto, erro);
    if (!doc) throw EZORiDFeException(MensagemDeParse(erro));

    std::string no(SignatureNode);
    std::string ns(SelectionNamespaces);
    VerificarValoresPadrao(no, ns);
    xmlNode* antiga = xml::LibXmlFindSignatureNode(doc.get(), no, infElement, ns);
    if (antiga != nullptr) {
        // Freeing a node does not detach it, so it is unlinked first; otherwise its parent and
        // siblings would keep pointers to freed memory. From here on antiga may only be compared
        // with null, as is done near the end.
        xmlUnlinkNode(antiga);
        xmlFreeNode(antiga);
    }

    // The data is canonicalised while the tree holds neither the old signature nor the new
    // template. With the template added first, a signature inside the referenced part would become
    // part of its own digest.
    std::string dados;
    if (uri.empty()) {
        dados = CanonC14n(doc.get(), "");
    } else {
        xmlNode* referenciado = ElementoReferenciado(doc.get(), uri, IdAttr, infElement);
        // When neither identifier nor name led to an element, CanonC14n repeats the search by name
        // and so raises its error for a name that is absent.
        dados = referenciado != nullptr ? CanonDoElemento(doc.get(), referenciado) : CanonC14n(doc.get(), infElement);
    }

    const TSSLDgst digest = DFeSSL().SSLDgst();
    // The template names the digest algorithm, so it gets the same value of digest that the
    // CalcHash calls below use; a verifier reads the algorithm from there.
    xmlNode* assinatura =
        xml::AdicionarNode(doc.get(), SignatureElement(uri, true, IdSignature, digest, IdSignatureValue), docElement,
                           "Nenhum elemento encontrado");

    // DigestValue lies inside SignedInfo, so it must be filled before SignedInfo is canonicalised
    // and signed. SignatureValue and X509Certificate lie outside it and can be written afterwards
    // without changing what was signed.
    DefinirConteudo(Filho(assinatura, "DigestValue", "Node DigestValue não encontrado"),
                    DFeSSL().CalcHash(std::string_view(dados), digest, TSSLHashOutput::outBase64, false));
    xmlNode* signedInfo = Filho(assinatura, "SignedInfo", "Node SignedInfo não encontrado");
    const std::string canonSignedInfo = CanonDoElemento(doc.get(), signedInfo);
    // The last argument of CalcHash tells the two calls apart: false gives the plain digest, true
    // the signature made with the private key.
    DefinirConteudo(Filho(assinatura, "SignatureValue", "Node SignatureValue não encontrado"),
                    DFeSSL().CalcHash(std::string_view(canonSignedInfo), digest, TSSLHashOutput::outBase64, true));
    DefinirConteudo(Filho(assinatura, "X509Certificate", "Node X509Certificate não encontrado"),
                    DFeSSL().DadosCertificado().DERBase64());

    std::string assinado = xml::Serializar(doc.get());
    // The declaration is added before the tree is stored, since Validar asks for the tree by the
    // text it is handed, which is the returned text.
    if (declaravaUtf8) assinado = std::string(kDeclaracaoUTF8) + assinado;
    // A removed signature may leave two texts side by side that a parse would join: only a
    // tree as a parse of its text would give it is kept.
    if (antiga == nullptr)
        FUltimoAssinado.Guardar(std::move(doc), assinado);
    else
        FUltimoAssinado.Descartar();
    return assinado;
}

bool TDFeSSLXmlSignLibXml2::Validar(const std::string& ConteudoXML, const std::string& ArqSchema,
                                    std::string& MsgErro) {
    MsgErro.clear();
    xml::TXmlErro erro;
    xml::TXmlDoc doc = FUltimoAssinado.Retirar(ConteudoXML);
    // Parsing happens only when no stored tree fits the text. In both cases doc owns the tree
    // until the method returns.
    if (!doc) doc = xml::ParseSeguro(ConteudoXML, erro);
    if (!doc || xmlDocGetRootElement(doc.get()) == nullptr) {
        MsgErro = MensagemDeParse(erro);
        return false;
    }
    const xml::TSchemaCompilado compilado = xml::ObterSchema(ArqSchema);
    switch (compilado.falha) {
        case xml::TSchemaCompilado::TFalha::Nenhuma: break;
        case xml::TSchemaCompilado::TFalha::Leitura:
        case xml::TSchemaCompilado::TFalha::Contexto:
            MsgErro = "Error: não foi possivel criar um contexto de validação para o Schema" + compilado.erro.Detalhe();
            return false;
        case xml::TSchemaCompilado::TFalha::Schema:
            MsgErro = "Erro: Schema inválido" + compilado.erro.Detalhe();
            return false;
    }
    xml::TXmlErro ultimo;
    // Separates a validation that could not start from a document that breaks the schema; both
    // return false but with different messages. A failure without detail gets a fixed text.
    bool contextoFalhou = false;
    if (xml::ValidarContraSchema(doc.get(), compilado.schema.get(), ultimo, contextoFalhou)) return true;
    if (contextoFalhou)
        MsgErro = "Erro: Não foi possivel criar um contexto para o Schema" + ultimo.Detalhe();
    else
        MsgErro = ultimo.Vazio() ? "Erro indefinido, ao validar o Documento com o Schema" : ultimo.Detalhe();
    return false;
}

// Callers meet three kinds of failure: false with a message, up to and including the digest check;
// false with MsgErro empty, when the signature value is missing, undecodable or doesn't match; and
// an exception, when SignedInfo is missing or a canonicalisation fails.
bool TDFeSSLXmlSignLibXml2::VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro,
                                                std::string_view infElement, std::string_view SignatureNode,
                                                std::string_view SelectionNamespaces, std::string_view,
                                                std::string_view IdAttr) {
    MsgErro.clear();
    // A scope guard, so each return and each exception unloads the certificate, even one that
    // comes before the document's own certificate is loaded.
    struct TDescarregarAoSair {
        TDFeSSL& ssl;
        ~TDescarregarAoSair() { ssl.DescarregarCertificado(); }
    } descarregar{DFeSSL()};

    xml::TXmlErro erro;
    xml::TXmlDoc doc = xml::ParseSeguro(ConteudoXML, erro);
    if (!doc) {
        MsgErro = MensagemDeParse(erro);
        return false;
    }
    if (xmlDocGetRootElement(doc.get()) == nullptr) {
        MsgErro = "Erro: Falha ao localizar o nó Raiz";
        return false;
    }
    std::string no(SignatureNode);
    std::string ns(SelectionNamespaces);
    VerificarValoresPadrao(no, ns);
    xmlNode* assinatura = xml::LibXmlFindSignatureNode(doc.get(), no, infElement, ns);
    if (assinatura == nullptr) {
        MsgErro = "Erro: Falha ao localizar o nó de Assinatura";
        return false;
    }

    const std::string textoAssinatura = xml::SerializarNo(doc.get(), assinatura);
    xmlNode* reference = xml::LibXmlLookUpNode(assinatura, "Reference", "");
    std::string uri;
    if (reference != nullptr) {
        // xmlGetProp returns an allocated copy, which is copied into uri and then freed with
        // xmlFree. Without the attribute uri stays empty and the whole document is checked.
        if (xmlChar* valor = xmlGetProp(reference, BAD_CAST "URI")) {
            uri = reinterpret_cast<const char*>(valor);
            xmlFree(valor);
        }
    }
    // A reference "#abc" becomes "abc", the bare identifier to look up.
    if (!uri.empty() && uri[0] == '#') uri.erase(0, 1);
    xmlNode* digestValue = xml::LibXmlLookUpNode(assinatura, "DigestValue", "");
    // A missing DigestValue and one that is not valid Base64 both end as an empty string, which
    // the comparison below refuses before it calls ValidarHash.
    const std::string digestLido =
        DecodeBase64(digestValue != nullptr ? xml::Conteudo(digestValue) : "").value_or(std::string());
    const TSSLDgst digest = GetSignDigestAlgorithm(textoAssinatura);

    // The signed data, with the enveloped Signature left out.
    std::string dados;
    if (uri.empty()) {
        dados = CanonDoElemento(doc.get(), nullptr, assinatura);
    } else {
        xmlNode* referenciado = ElementoReferenciado(doc.get(), uri, IdAttr, infElement);
        dados = referenciado != nullptr ? CanonDoElemento(doc.get(), referenciado, assinatura)
                                        : CanonC14n(doc.get(), infElement, assinatura);
    }
    if (digestLido.empty() || !DFeSSL().ValidarHash(std::string_view(dados), digest, digestLido, false)) {
        MsgErro = "DigestValue não confere. Conteúdo de \"" + std::string(infElement) + "\" foi alterado";
        return false;
    }

    xmlNode* certificado = xml::LibXmlLookUpNode(assinatura, "X509Certificate", "");
    // Loaded only once the digest matches, and before the last ValidarHash, which checks the
    // signature with this public key.
    DFeSSL().CarregarCertificadoPublico(certificado != nullptr ? xml::Conteudo(certificado) : std::string());
    xmlNode* signedInfo = xml::LibXmlLookUpNode(assinatura, "SignedInfo", "");
    if (signedInfo == nullptr) throw EZORiDFeException("Node SignedInfo não encontrado");
    const std::string canonSignedInfo = CanonDoElemento(doc.get(), signedInfo);
    xmlNode* signatureValue = xml::LibXmlLookUpNode(assinatura, "SignatureValue", "");
    const std::optional<std::string> valor =
        DecodeBase64(signatureValue != nullptr ? xml::Conteudo(signatureValue) : "");
    if (!valor || valor->empty()) return false;
    return DFeSSL().ValidarHash(std::string_view(canonSignedInfo), digest, *valor, true);
}

}  // namespace zori
