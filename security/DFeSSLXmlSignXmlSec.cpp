#include "security/DFeSSLXmlSignXmlSec.h"

#include "platform/Base64.h"
#include "platform/StrUtils.h"
#include "platform/LibraryHandle.h"
#include "platform/ZORiDFeException.h"
#include "platform/crypto/OpenSSLHandles.h"
#include "platform/http/CertContext.h"
#include "security/DFeSSL.h"
#include "security/DFeSSLCryptClass.h"
#include "security/SignatureTemplate.h"
#include "security/XmlSupport.h"

#include <libxml/parser.h>
#include <libxml/valid.h>
#include <xmlsec/base64.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/keysmngr.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>

#include <cstdlib>
#include <memory>
#include <mutex>

namespace zori {
namespace {

std::mutex gLockXmlSec;
std::string gXMLSecCryptoLib;  // engine xmlsec was started with; empty while stopped

// The reason of xmlsec's last reported error on this thread (xmlsec reports through a
// callback instead of writing to the process's error output).
thread_local std::string gUltimoErroXmlSec;

void GuardarErroXmlSec(const char*, int, const char* func, const char* errorObject, const char* errorSubject,
                       int reason, const char* msg) {
    // The first report of an operation is its root cause; the rest only trace it back.
    if (!gUltimoErroXmlSec.empty()) return;
    std::string texto = "func=" + std::string(func ? func : "") + ":obj=" + (errorObject ? errorObject : "") +
                        ":subj=" + (errorSubject ? errorSubject : "") + ":error=" + std::to_string(reason);
    for (xmlSecSize i = 0; xmlSecErrorsGetMsg(i) != nullptr; ++i)
        if (xmlSecErrorsGetCode(i) == reason) {
            texto += ":" + std::string(xmlSecErrorsGetMsg(i));
            break;
        }
    if (msg != nullptr && *msg) texto += ":" + std::string(msg);
    gUltimoErroXmlSec = texto;
}

using TDSigCtx = TLibraryHandle<xmlSecDSigCtx, xmlSecDSigCtxDestroy>;
using TKeysMngr = TLibraryHandle<xmlSecKeysMngr, xmlSecKeysMngrDestroy>;
using TXmlSecKey = TLibraryHandle<xmlSecKey, xmlSecKeyDestroy>;
using TXmlSecKeyData = TLibraryHandle<xmlSecKeyData, xmlSecKeyDataDestroy>;

// Only references to the document itself, and only the transforms this document format
// uses (enveloped signature, canonical forms, RSA with SHA-1/256/512): a signature carried
// by a text, signed again in place or verified, never makes xmlsec read a file, reach the
// network or run XSLT, XPath or XPointer the text brings. False when xmlsec refuses a list.
bool RestringirReferencias(xmlSecDSigCtx* ctx) {
    ctx->enabledReferenceUris = xmlSecTransformUriTypeEmpty | xmlSecTransformUriTypeSameDocument;
    const xmlSecTransformId canonicas[] = {xmlSecTransformInclC14NId, xmlSecTransformInclC14NWithCommentsId,
                                           xmlSecTransformExclC14NId, xmlSecTransformExclC14NWithCommentsId};
    const xmlSecTransformId daReferencia[] = {xmlSecTransformEnvelopedId, xmlSecTransformSha1Id,
                                              xmlSecTransformSha256Id, xmlSecTransformSha512Id};
    const xmlSecTransformId daAssinatura[] = {xmlSecTransformRsaSha1Id, xmlSecTransformRsaSha256Id,
                                              xmlSecTransformRsaSha512Id};
    for (xmlSecTransformId id : canonicas)
        if (xmlSecDSigCtxEnableReferenceTransform(ctx, id) < 0 || xmlSecDSigCtxEnableSignatureTransform(ctx, id) < 0)
            return false;
    for (xmlSecTransformId id : daReferencia)
        if (xmlSecDSigCtxEnableReferenceTransform(ctx, id) < 0) return false;
    for (xmlSecTransformId id : daAssinatura)
        if (xmlSecDSigCtxEnableSignatureTransform(ctx, id) < 0) return false;
    return true;
}

// Declares the identifier attribute of the signed element(s) as an XML ID, so xmlsec
// resolves "#" + identifier; every element carrying it when no element is named.
void RegistrarIds(xmlDoc* doc, xmlNode* no, std::string_view infElement, const std::string& idAttr) {
    for (; no != nullptr; no = no->next) {
        if (no->type != XML_ELEMENT_NODE) continue;
        const bool alvo = infElement.empty() ||
                          std::string_view(reinterpret_cast<const char*>(no->name)) == xml::SemPrefixo(infElement);
        if (alvo) {
            if (xmlAttr* atributo = xmlHasProp(no, BAD_CAST idAttr.c_str())) {
                xmlChar* valor = xmlNodeListGetString(doc, atributo->children, 1);
                if (valor != nullptr) {
                    if (xmlGetID(doc, valor) == nullptr) xmlAddID(nullptr, doc, valor, atributo);
                    xmlFree(valor);
                }
            }
        }
        RegistrarIds(doc, no->children, infElement, idAttr);
    }
}

std::string PrimeiroCertificado(const std::string& xml) {
    const std::string abre = "<X509Certificate>";
    const std::size_t a = xml.find(abre);
    if (a == std::string::npos) return {};
    const std::size_t b = xml.find("</X509Certificate>", a);
    return b == std::string::npos ? std::string() : xml.substr(a + abre.size(), b - a - abre.size());
}

std::string Aspas(std::string_view funcao) { return "\"" + std::string(funcao) + "\""; }

// The certificate's private key as an xmlsec key over the facade's opened PFX: a new
// reference to the same OpenSSL key, so nothing is decrypted again. Empty when the PFX
// does not open or holds no key.
TXmlSecKey ChaveDoCertificado(TDFeSSL& ssl) {
    std::string motivo;
    const std::shared_ptr<const http::TCertContext> contexto = ssl.CertContextPFX(motivo);
    if (!contexto || contexto->Chave() == nullptr) return {};
    openssl::TChave referencia(contexto->Chave());
    if (EVP_PKEY_up_ref(referencia.get()) != 1) {
        referencia.release();
        return {};
    }
    // Each step takes ownership of what it is given only when it succeeds.
    TXmlSecKeyData dados(xmlSecOpenSSLEvpKeyAdopt(referencia.get()));
    if (!dados) return {};
    referencia.release();
    TXmlSecKey chave(xmlSecKeyCreate());
    if (!chave || xmlSecKeySetValue(chave.get(), dados.get()) < 0) return {};
    dados.release();
    return chave;
}

}  // namespace

void InitXmlSec(std::string_view XMLSecCryptoLib) {
    std::lock_guard guard(gLockXmlSec);
    if (!gXMLSecCryptoLib.empty()) return;
    xmlInitParser();
    const std::string motor = XMLSecCryptoLib == "mscrypto" ? "mscrypto" : "openssl";
    if (xmlSecInit() < 0) throw EZORiDFeException("Falha ao inicializar Biblioteca XMLSec.");
    if (xmlSecCheckVersionExt(1, 2, 20, xmlSecCheckVersionABICompatible) != 1) {
        xmlSecShutdown();
        throw EZORiDFeException("Essa versão da Biblioteca XMLSec não é compatível com o ZORi.");
    }
    // This build carries the OpenSSL engine itself; no other engine can be loaded.
    if (motor != "openssl") {
        xmlSecShutdown();
        throw EZORiDFeException("Falha ao carregar biblioteca de Criptografia do XMLSec [" + motor + "]");
    }
    if (xmlSecCryptoAppInit(nullptr) < 0 || xmlSecCryptoInit() < 0) {
        xmlSecShutdown();
        throw EZORiDFeException("Falha ao inicializar a Biblioteca de Criptografia do XMLSec [" + motor + "]");
    }
    xmlSecErrorsSetCallback(GuardarErroXmlSec);
    // Base64 on one line: a wrapped DigestValue would be signed with its line breaks.
    xmlSecBase64SetDefaultLineSize(0);
    gXMLSecCryptoLib = motor;
    static bool registrado = false;
    if (!registrado) {
        std::atexit(ShutDownXmlSec);
        registrado = true;
    }
}

void ShutDownXmlSec() {
    std::lock_guard guard(gLockXmlSec);
    if (gXMLSecCryptoLib.empty()) return;
    xmlSecCryptoShutdown();
    xmlSecCryptoAppShutdown();
    xmlSecShutdown();
    gXMLSecCryptoLib.clear();
}

TDFeSSLXmlSignXmlSec::TDFeSSLXmlSignXmlSec(TDFeSSL& ADFeSSL) : TDFeSSLXmlSignClass(ADFeSSL) {}

TDFeSSLXmlSignXmlSec::~TDFeSSLXmlSignXmlSec() = default;

void TDFeSSLXmlSignXmlSec::VerificarValoresPadrao(std::string& SignatureNode,
                                                  std::string& SelectionNamespaces) const {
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
    if (SelectionNamespaces.rfind(kXmlDSigNamespace, 0) != 0)
        SelectionNamespaces = Trim(std::string(kXmlDSigNamespace) + " " + SelectionNamespaces);
}

std::string TDFeSSLXmlSignXmlSec::Assinar(const std::string& ConteudoXML, std::string_view docElement,
                                          std::string_view infElement, std::string_view SignatureNode,
                                          std::string_view SelectionNamespaces, std::string_view IdSignature,
                                          std::string_view IdAttr, std::string_view IdSignatureValue) {
    InitXmlSec("openssl");
    const std::string idAttr = IdAttr.empty() ? "Id" : std::string(IdAttr);
    const bool declaravaUtf8 = XmlEhUTF8(ConteudoXML);
    // Line breaks go before anything is signed, so nothing signed changes afterwards.
    const std::string xmlTexto = ConverteXMLtoUTF8(RemoverQuebrasDeLinha(ConteudoXML));
    const std::string uri = EncontrarURI(xmlTexto, docElement, idAttr);

    xml::TXmlErro erro;
    xml::TXmlDoc doc = xml::ParseSeguro(xmlTexto, erro);
    if (!doc) throw EZORiDFeException("Erro: Falha ao interpretar o XML " + Aspas("xmlParseDoc"));
    if (!infElement.empty()) RegistrarIds(doc.get(), xmlDocGetRootElement(doc.get()), infElement, idAttr);

    // The signature context and its key, for this signing only.
    DFeSSL().CarregarCertificadoSeNecessario();
    TDSigCtx ctx(xmlSecDSigCtxCreate(nullptr));
    if (!ctx || !RestringirReferencias(ctx.get()))
        throw EZORiDFeException("Erro: Falha ao criar Ctx " + Aspas("xmlSecDSigCtxCreate"));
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
        assinatura = xml::AdicionarNode(
            doc.get(), SignatureElement(uri, false, IdSignature, DFeSSL().SSLDgst(), IdSignatureValue), docElement,
            "Nenhum elemento encontrado");
    } else if (xmlNode* keyInfo = xml::LibXmlLookUpNode(assinatura, "KeyInfo", "")) {
        while (xmlNode* filho = keyInfo->children) {
            xmlUnlinkNode(filho);
            xmlFreeNode(filho);
        }
    }
    gUltimoErroXmlSec.clear();
    const int r = xmlSecDSigCtxSign(ctx.get(), assinatura);
    if (r < 0) {
        const std::string motivo = gUltimoErroXmlSec.empty() ? std::string(xmlSecErrorsGetMsg(2)) : gUltimoErroXmlSec;
        throw EZORiDFeException("Erro " + std::to_string(r) + ": Falha ao assinar o Documento\r\n" + motivo);
    }
    std::string assinado = xml::Serializar(doc.get());
    if (declaravaUtf8) assinado = std::string(kDeclaracaoUTF8) + assinado;
    return AjustarXMLAssinado(assinado, DFeSSL().DadosCertificado().DERBase64());
}

bool TDFeSSLXmlSignXmlSec::Validar(const std::string& ConteudoXML, const std::string& ArqSchema,
                                   std::string& MsgErro) {
    InitXmlSec("openssl");
    MsgErro.clear();
    xml::TXmlErro erro;
    xml::TXmlDoc doc = xml::ParseSeguro(ConteudoXML, erro);
    if (!doc || xmlDocGetRootElement(doc.get()) == nullptr) {
        MsgErro = "Erro: unable to parse";
        return false;
    }
    const xml::TSchemaCompilado compilado = xml::ObterSchema(ArqSchema);
    switch (compilado.falha) {
        case xml::TSchemaCompilado::TFalha::Nenhuma:
            break;
        case xml::TSchemaCompilado::TFalha::Leitura:
            MsgErro = "Erro: Schema não pode ser carregado ou está corrompido";
            return false;
        case xml::TSchemaCompilado::TFalha::Contexto:
            MsgErro = "Erro: unable to create a parser context for the schema";
            return false;
        case xml::TSchemaCompilado::TFalha::Schema:
            MsgErro = "Error: the schema itself is not valid";
            return false;
    }
    xml::TXmlErro ultimo;
    bool contextoFalhou = false;
    if (xml::ValidarContraSchema(doc.get(), compilado.schema.get(), ultimo, contextoFalhou)) return true;
    if (contextoFalhou)
        MsgErro = "Error: unable to create a validation context for the schema";
    else if (!ultimo.Vazio())
        MsgErro = std::to_string(ultimo.codigo) + " - " + ultimo.mensagem;
    return false;
}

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

    const std::string der = DecodeBase64(PrimeiroCertificado(ConteudoXML)).value_or(std::string());

    TKeysMngr gerenciador(xmlSecKeysMngrCreate());
    if (!gerenciador) {
        MsgErro = "Erro: Falha ao criar Gerenciador de Chaves " + Aspas("xmlSecKeysMngrCreate");
        return false;
    }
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
    RegistrarIds(doc.get(), xmlDocGetRootElement(doc.get()), infElement, idAttr);

    xmlNode* assinatura = xml::LibXmlFindSignatureNode(doc.get(), no, infElement, ns);
    if (assinatura == nullptr ||
        std::string_view(reinterpret_cast<const char*>(assinatura->name)) !=
            reinterpret_cast<const char*>(xmlSecNodeSignature)) {
        MsgErro = "Erro: Falha ao localizar o nó de Assinatura";
        return false;
    }

    TDSigCtx ctx(xmlSecDSigCtxCreate(gerenciador.get()));
    if (!ctx || !RestringirReferencias(ctx.get())) {
        MsgErro = "Erro: Falha ao criar Ctx " + Aspas("xmlSecDSigCtxCreate");
        return false;
    }
    ctx->signKey = xmlSecCryptoAppKeyLoadMemory(reinterpret_cast<const xmlSecByte*>(der.data()),
                                                static_cast<xmlSecSize>(der.size()), xmlSecKeyDataFormatCertDer,
                                                nullptr, nullptr, nullptr);
    if (ctx->signKey == nullptr) {
        MsgErro = "Erro: Falha ao ler a Chave Publica do Certificado";
        return false;
    }
    if (xmlSecDSigCtxVerify(ctx.get(), assinatura) < 0) {
        MsgErro = "Erro: Falha na verificação da Assinatura";
        return false;
    }
    if (ctx->status == xmlSecDSigStatusSucceeded) return true;
    MsgErro = "Erro: Assinatura é inválida";
    return false;
}

}  // namespace zori
