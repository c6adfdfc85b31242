/*
 * Signs XML, validates it against a schema and verifies signatures, with libxml2 holding the tree
 * and xmlsec doing the signature work. Signing turns the text into a tree, finds or adds the
 * Signature element, lets xmlsec fill it in and writes the tree back as text. That tree stays in
 * FUltimoAssinado, where a following schema validation can pick it up instead of parsing. Signing
 * and verification share the same defaults for node name, namespace and Id attribute, so both look
 * a signature up in the same way. xmlsec must run before its calls, so each of the three
 * operations starts it first.
 */
#include "security/DFeSSLXmlSignXmlSec.h"

#include "platform/Base64.h"
#include "platform/StrUtils.h"
#include "platform/ZORiDFeException.h"
#include "platform/crypto/CertContext.h"
#include "platform/xml/XmlSec.h"
#include "platform/xml/XmlSupport.h"
#include "security/DFeSSL.h"
#include "security/DFeSSLCryptClass.h"
#include "security/SignatureTemplate.h"

#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/keysmngr.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>

#include <memory>

namespace zori {
namespace {

using xml::TDSigCtx;
using xml::TKeysMngr;
using xml::TXmlSecKey;

// Plain text search without a parse: it finds the first tag written exactly so, with no prefix or
// attribute. With the opening tag at 0 (17 characters) and the closing tag at 21, 21 - 0 - 17 = 4
// characters are returned. A missing opening or closing tag gives an empty string, which
// VerificarAssinatura turns into its certificate error.
std::string PrimeiroCertificado(const std::string& xml) {
    const std::string abre = "<X509Certificate>";
    const std::size_t a = xml.find(abre);
    if (a == std::string::npos) return {};
    const std::size_t b = xml.find("</X509Certificate>", a);
    return b == std::string::npos ? std::string() : xml.substr(a + abre.size(), b - a - abre.size());
}

std::string Aspas(std::string_view funcao) { return "\"" + std::string(funcao) + "\""; }

// The certificate's private key as an xmlsec key: the key of the certificate the facade
// opened (or the back end holds), so nothing is decrypted again. Empty when there is none.
TXmlSecKey ChaveDoCertificado(TDFeSSL& ssl) {
    // The reason for a missing certificate is not passed on; Assinar raises its own message for an
    // empty key.
    std::string motivo;
    const std::shared_ptr<const http::TCertContext> contexto = ssl.CertContextCertificado(motivo);
    return contexto ? xml::ChaveXmlSec(contexto->Chave()) : TXmlSecKey();
}

}  // namespace

void InitXmlSec(std::string_view XMLSecCryptoLib) { xml::IniciarXmlSec(XMLSecCryptoLib); }

void ShutDownXmlSec() { xml::EncerrarXmlSec(); }

TDFeSSLXmlSignXmlSec::TDFeSSLXmlSignXmlSec(TDFeSSL& ADFeSSL) : TDFeSSLXmlSignClass(ADFeSSL) {}

TDFeSSLXmlSignXmlSec::~TDFeSSLXmlSignXmlSec() = default;

// Changes both arguments in place and leaves a namespace text that starts with the XML-DSig
// identifier. A declaration such as xmlns:a="urn:b" is first cut to urn:b and then becomes that
// identifier, a space and urn:b; a value that already starts with the identifier is kept.
void TDFeSSLXmlSignXmlSec::VerificarValoresPadrao(std::string& SignatureNode, std::string& SelectionNamespaces) const {
    SignatureNode = SignatureNode.empty() ? std::string(reinterpret_cast<const char*>(xmlSecNodeSignature))
                                          : std::string(xml::SemPrefixo(SignatureNode));
    if (SelectionNamespaces.empty()) {
        SelectionNamespaces = kXmlDSigNamespace;
        return;
    }
    const std::size_t abre = SelectionNamespaces.find('"');
    if (abre != std::string::npos) {
        const std::size_t fecha = SelectionNamespaces.find('"', abre + 1);
        if (fecha != std::string::npos) SelectionNamespaces = SelectionNamespaces.substr(abre + 1, fecha - abre - 1);
    }
    // rfind with position 0 is a starts-with test. Trim takes away the space left over when the
    // quotes held nothing.
    if (SelectionNamespaces.rfind(kXmlDSigNamespace, 0) != 0)
        SelectionNamespaces = Trim(std::string(kXmlDSigNamespace) + " " + SelectionNamespaces);
}

// An existing Signature keeps its own references and algorithms: the URI, the digest and the two
// signature Ids count only when a new element is built. Failures are raised as EZORiDFeException,
// and the local handles then release the tree and the context.
std::string TDFeSSLXmlSignXmlSec::Assinar(const std::string& ConteudoXML, std::string_view docElement,
                                          std::string_view infElement, std::string_view SignatureNode,
                                          std::string_view SelectionNamespaces, std::string_view IdSignature,
                                          std::string_view IdAttr, std::string_view IdSignatureValue) {
    InitXmlSec("openssl");
    const std::string idAttr = IdAttr.empty() ? "Id" : std::string(IdAttr);
    // Asked of the incoming text, before the conversion, because the answer decides whether the
    // declaration is put in front of the serialised tree at the end.
    const bool declaravaUtf8 = XmlEhUTF8(ConteudoXML);
    // Line breaks go before anything is signed, so nothing signed changes afterwards.
    const std::string xmlTexto = ConverteXMLtoUTF8(RemoverQuebrasDeLinha(ConteudoXML));
    const std::string uri = EncontrarURI(xmlTexto, docElement, idAttr);

    xml::TXmlErro erro;
    xml::TXmlDoc doc = xml::ParseSeguro(xmlTexto, erro);
    if (!doc) throw EZORiDFeException("Erro: Falha ao interpretar o XML " + Aspas("xmlParseDoc"));
    // Without a DTD libxml2 does not know which attribute is an Id; unless it is registered,
    // xmlsec cannot resolve a Reference such as #A1 to its element.
    if (!infElement.empty()) xml::RegistrarIds(doc.get(), infElement, idAttr);

    // The signature context and its key, for this signing only.
    DFeSSL().CarregarCertificadoSeNecessario();
    TDSigCtx ctx(xmlSecDSigCtxCreate(nullptr));
    if (!ctx || !xml::RestringirReferencias(ctx.get()))
        throw EZORiDFeException("Erro: Falha ao criar Ctx " + Aspas("xmlSecDSigCtxCreate"));
    // Only tests that PFX data can be had; the key itself comes from the open certificate in the
    // next step.
    if (DFeSSL().SSLCryptClass().GetCertPFXData().empty()) throw EZORiDFeException("Erro: Falha ao ler DadosPFX");
    TXmlSecKey chave = ChaveDoCertificado(DFeSSL());
    if (!chave) throw EZORiDFeException("Erro: Falha ao ler a Chave Privada de DadosPFX");
    // The context frees its signing key with itself.
    ctx->signKey = chave.release();

    std::string no(SignatureNode);
    std::string ns(SelectionNamespaces);
    VerificarValoresPadrao(no, ns);
    // xmlsec writes certificates only with wrapped Base64, so it is given an empty KeyInfo
    // (KeyInfo lies outside what is signed); the tidy-up below writes the signer's
    // certificate into it on one line.
    xmlNode* assinatura = xml::LibXmlFindSignatureNode(doc.get(), no, infElement, ns);
    if (assinatura == nullptr) {
        assinatura = xml::AdicionarNode(doc.get(),
                                        SignatureElement(uri, false, IdSignature, DFeSSL().SSLDgst(), IdSignatureValue),
                                        docElement, "Nenhum elemento encontrado");
    } else if (xmlNode* keyInfo = xml::LibXmlLookUpNode(assinatura, "KeyInfo", "")) {
        // Unlinking moves keyInfo->children on to the next sibling, which is what ends the loop.
        // It must precede the free, since xmlFreeNode does not detach a node from its parent.
        while (xmlNode* filho = keyInfo->children) {
            xmlUnlinkNode(filho);
            xmlFreeNode(filho);
        }
    }
    // Clears the stored xmlsec error, so the reason read after a failure belongs to this signing
    // and not to an earlier call.
    xml::LimparErroXmlSec();
    const int r = xmlSecDSigCtxSign(ctx.get(), assinatura);
    if (r < 0) {
        const std::string ultimo = xml::UltimoErroXmlSec();
        const std::string motivo = ultimo.empty() ? std::string(xmlSecErrorsGetMsg(2)) : ultimo;
        throw EZORiDFeException("Erro " + std::to_string(r) + ": Falha ao assinar o Documento\r\n" + motivo);
    }
    // Has to come before Guardar, which takes the tree away from doc. Text and tree are stored as
    // a pair, before AjustarXMLAssinado works on the text.
    std::string assinado = xml::Serializar(doc.get());
    if (declaravaUtf8) assinado = std::string(kDeclaracaoUTF8) + assinado;
    // Only the signature changed in the tree, and a later text is read again from there on.
    FUltimoAssinado.Guardar(std::move(doc), assinado);
    return AjustarXMLAssinado(assinado, DFeSSL().DadosCertificado().DERBase64());
}

// Uses the tree Assinar kept when Retirar hands one out for this text, and parses otherwise. A
// false result can come with an empty MsgErro, when the validator recorded no error, so callers
// must go by the result and not by the message.
bool TDFeSSLXmlSignXmlSec::Validar(const std::string& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro) {
    InitXmlSec("openssl");
    MsgErro.clear();
    xml::TXmlErro erro;
    xml::TXmlDoc doc = FUltimoAssinado.Retirar(ConteudoXML);
    if (!doc) doc = xml::ParseSeguro(ConteudoXML, erro);
    if (!doc || xmlDocGetRootElement(doc.get()) == nullptr) {
        MsgErro = "Erro: unable to parse";
        return false;
    }
    const xml::TSchemaCompilado compilado = xml::ObterSchema(ArqSchema);
    switch (compilado.falha) {
        case xml::TSchemaCompilado::TFalha::Nenhuma: break;
        case xml::TSchemaCompilado::TFalha::Leitura:
            MsgErro = "Erro: Schema não pode ser carregado ou está corrompido";
            return false;
        case xml::TSchemaCompilado::TFalha::Contexto:
            MsgErro = "Erro: unable to create a parser context for the schema";
            return false;
        case xml::TSchemaCompilado::TFalha::Schema: MsgErro = "Error: the schema itself is not valid"; return false;
    }
    xml::TXmlErro ultimo;
    bool contextoFalhou = false;
    if (xml::ValidarContraSchema(doc.get(), compilado.schema.get(), ultimo, contextoFalhou)) return true;
    // A recorded validation error is reported as code and text: code 1871 with message M gives
    // "1871 - M".
    if (contextoFalhou)
        MsgErro = "Error: unable to create a validation context for the schema";
    else if (!ultimo.Vazio())
        MsgErro = std::to_string(ultimo.codigo) + " - " + ultimo.mensagem;
    return false;
}

// Each failed check returns false with its own message, so MsgErro is empty only on success. The
// unnamed parameter, IdSignature, has no influence on the search.
bool TDFeSSLXmlSignXmlSec::VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro,
                                               std::string_view infElement, std::string_view SignatureNode,
                                               std::string_view SelectionNamespaces, std::string_view,
                                               std::string_view IdAttr) {
    InitXmlSec("openssl");
    MsgErro.clear();
    std::string no(SignatureNode);
    std::string ns(SelectionNamespaces);
    VerificarValoresPadrao(no, ns);
    const std::string idAttr = IdAttr.empty() ? "Id" : std::string(IdAttr);

    // A missing certificate and Base64 that cannot be decoded both end as an empty der, which is
    // refused below before the loader is called.
    const std::string der = DecodeBase64(PrimeiroCertificado(ConteudoXML)).value_or(std::string());

    TKeysMngr gerenciador(xmlSecKeysMngrCreate());
    if (!gerenciador) {
        MsgErro = "Erro: Falha ao criar Gerenciador de Chaves " + Aspas("xmlSecKeysMngrCreate");
        return false;
    }
    // Gives the new manager its key and X.509 stores; without them the certificate load that
    // follows has nowhere to put its data.
    if (xmlSecCryptoAppDefaultKeysMngrInit(gerenciador.get()) < 0) {
        MsgErro = "Erro: Falha ao inicializar o Gerenciador de Chaves " + Aspas("xmlSecCryptoAppDefaultKeysMngrInit");
        return false;
    }
    if (der.empty() ||
        xmlSecCryptoAppKeysMngrCertLoadMemory(gerenciador.get(), reinterpret_cast<const xmlSecByte*>(der.data()),
                                              static_cast<xmlSecSize>(der.size()), xmlSecKeyDataFormatDer,
                                              xmlSecKeyDataTypeTrusted) < 0) {
        MsgErro = "Erro: Falha ao ler informação do Certificado no Gerenciador de Chaves";
        return false;
    }

    xml::TXmlErro erro;
    xml::TXmlDoc doc = xml::ParseSeguro(ConteudoXML, erro);
    if (!doc || xmlDocGetRootElement(doc.get()) == nullptr) {
        MsgErro = "Erro: Falha ao interpretar o XML " + Aspas("xmlParseDoc");
        return false;
    }
    // Must precede the verification for the same reason as in signing: the Reference is resolved
    // through the registered Ids.
    xml::RegistrarIds(doc.get(), infElement, idAttr);

    xmlNode* assinatura = xml::LibXmlFindSignatureNode(doc.get(), no, infElement, ns);
    // The caller may ask for another node name, but xmlSecDSigCtxVerify expects a Signature
    // element, so the local name of the node found is compared as well.
    if (assinatura == nullptr || std::string_view(reinterpret_cast<const char*>(assinatura->name)) !=
                                     reinterpret_cast<const char*>(xmlSecNodeSignature)) {
        MsgErro = "Erro: Falha ao localizar o nó de Assinatura";
        return false;
    }

    // Declared after the manager and the tree it works with, so it is destroyed before them.
    TDSigCtx ctx(xmlSecDSigCtxCreate(gerenciador.get()));
    if (!ctx || !xml::RestringirReferencias(ctx.get())) {
        MsgErro = "Erro: Falha ao criar Ctx " + Aspas("xmlSecDSigCtxCreate");
        return false;
    }
    // With signKey set, xmlsec uses this key and does not look one up through KeyInfo. The context
    // owns the key and frees it.
    ctx->signKey = xmlSecCryptoAppKeyLoadMemory(reinterpret_cast<const xmlSecByte*>(der.data()),
                                                static_cast<xmlSecSize>(der.size()), xmlSecKeyDataFormatCertDer,
                                                nullptr, nullptr, nullptr);
    if (ctx->signKey == nullptr) {
        MsgErro = "Erro: Falha ao ler a Chave Publica do Certificado";
        return false;
    }
    // A negative result means that the processing broke off. A signature that does not match is no
    // such failure: the call returns normally and the mismatch shows only in ctx->status, so both
    // must be checked.
    if (xmlSecDSigCtxVerify(ctx.get(), assinatura) < 0) {
        MsgErro = "Erro: Falha na verificação da Assinatura";
        return false;
    }
    if (ctx->status == xmlSecDSigStatusSucceeded) return true;
    MsgErro = "Erro: Assinatura é inválida";
    return false;
}

}  // namespace zori
