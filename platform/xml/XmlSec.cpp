#include "platform/xml/XmlSec.h"

#include "platform/ZORiDFeException.h"
#include "platform/crypto/OpenSSLHandles.h"
#include "platform/xml/TransformC14N.h"
#include "platform/xml/XmlSupport.h"

#include <libxml/parser.h>
#include <libxml/valid.h>
#include <xmlsec/base64.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/xmlsec.h>

#include <cstdlib>
#include <mutex>

namespace zori::xml {
namespace {

using TXmlSecKeyData = TLibraryHandle<xmlSecKeyData, xmlSecKeyDataDestroy>;

std::mutex gLockXmlSec;
std::string gMotor;  // the engine xmlsec was started with; empty while stopped

// xmlsec reports through a callback instead of writing to the process's error output.
thread_local std::string tUltimoErro;

void GuardarErroXmlSec(const char*, int, const char* func, const char* errorObject, const char* errorSubject,
                       int reason, const char* msg) {
    // The first report of an operation is its root cause; the rest only trace it back.
    if (!tUltimoErro.empty()) return;
    std::string texto = "func=" + std::string(func ? func : "") + ":obj=" + (errorObject ? errorObject : "") +
                        ":subj=" + (errorSubject ? errorSubject : "") + ":error=" + std::to_string(reason);
    for (xmlSecSize i = 0; xmlSecErrorsGetMsg(i) != nullptr; ++i)
        if (xmlSecErrorsGetCode(i) == reason) {
            texto += ":" + std::string(xmlSecErrorsGetMsg(i));
            break;
        }
    if (msg != nullptr && *msg) texto += ":" + std::string(msg);
    tUltimoErro = texto;
}

void RegistrarIdsAbaixo(xmlDoc* doc, xmlNode* no, std::string_view infElement, const std::string& idAttr) {
    for (; no != nullptr; no = no->next) {
        if (no->type != XML_ELEMENT_NODE) continue;
        const bool alvo =
            infElement.empty() || std::string_view(reinterpret_cast<const char*>(no->name)) == SemPrefixo(infElement);
        if (alvo) {
            if (xmlAttr* atributo = xmlHasProp(no, BAD_CAST idAttr.c_str())) {
                xmlChar* valor = xmlNodeListGetString(doc, atributo->children, 1);
                if (valor != nullptr) {
                    if (xmlGetID(doc, valor) == nullptr) xmlAddID(nullptr, doc, valor, atributo);
                    xmlFree(valor);
                }
            }
        }
        RegistrarIdsAbaixo(doc, no->children, infElement, idAttr);
    }
}

}  // namespace

void IniciarXmlSec(std::string_view Motor) {
    std::lock_guard guard(gLockXmlSec);
    if (!gMotor.empty()) return;
    xmlInitParser();
    const std::string motor = Motor == "mscrypto" ? "mscrypto" : "openssl";
    if (xmlSecInit() < 0) throw EZORiDFeException("Falha ao inicializar Biblioteca XMLSec.");
    if (xmlSecCheckVersionExt(1, 2, 20, xmlSecCheckVersionABICompatible) != 1) {
        xmlSecShutdown();
        throw EZORiDFeException("Essa versão da Biblioteca XMLSec não é compatível com o ZORi.");
    }
    // This platform carries the OpenSSL engine itself; no other engine can be loaded.
    if (motor != "openssl") {
        xmlSecShutdown();
        throw EZORiDFeException("Falha ao carregar biblioteca de Criptografia do XMLSec [" + motor + "]");
    }
    if (xmlSecCryptoAppInit(nullptr) < 0 || xmlSecCryptoInit() < 0) {
        xmlSecShutdown();
        throw EZORiDFeException("Falha ao inicializar a Biblioteca de Criptografia do XMLSec [" + motor + "]");
    }
    // Only a faster path: where the library's list has no place for it, its own transform
    // gives the same bytes.
    AdotarTransformC14NInclusiva();
    xmlSecErrorsSetCallback(GuardarErroXmlSec);
    // Base64 on one line: a wrapped DigestValue would be signed with its line breaks.
    xmlSecBase64SetDefaultLineSize(0);
    gMotor = motor;
    static bool registrado = false;
    if (!registrado) {
        std::atexit(EncerrarXmlSec);
        registrado = true;
    }
}

void EncerrarXmlSec() {
    std::lock_guard guard(gLockXmlSec);
    if (gMotor.empty()) return;
    xmlSecCryptoShutdown();
    xmlSecCryptoAppShutdown();
    xmlSecShutdown();
    gMotor.clear();
}

std::string UltimoErroXmlSec() { return tUltimoErro; }

void LimparErroXmlSec() { tUltimoErro.clear(); }

bool RestringirReferencias(xmlSecDSigCtx* Ctx) {
    Ctx->enabledReferenceUris = xmlSecTransformUriTypeEmpty | xmlSecTransformUriTypeSameDocument;
    // The inclusive form without comments, the one the signatures carry, by the transform
    // that canonicalises a signed element without walking the rest of the document.
    const xmlSecTransformId canonicas[] = {TransformC14NInclusiva(), xmlSecTransformInclC14NWithCommentsId,
                                           xmlSecTransformExclC14NId, xmlSecTransformExclC14NWithCommentsId};
    const xmlSecTransformId daReferencia[] = {xmlSecTransformEnvelopedId, xmlSecTransformSha1Id,
                                              xmlSecTransformSha256Id, xmlSecTransformSha512Id};
    const xmlSecTransformId daAssinatura[] = {xmlSecTransformRsaSha1Id, xmlSecTransformRsaSha256Id,
                                              xmlSecTransformRsaSha512Id};
    for (xmlSecTransformId id : canonicas)
        if (xmlSecDSigCtxEnableReferenceTransform(Ctx, id) < 0 || xmlSecDSigCtxEnableSignatureTransform(Ctx, id) < 0)
            return false;
    for (xmlSecTransformId id : daReferencia)
        if (xmlSecDSigCtxEnableReferenceTransform(Ctx, id) < 0) return false;
    for (xmlSecTransformId id : daAssinatura)
        if (xmlSecDSigCtxEnableSignatureTransform(Ctx, id) < 0) return false;
    return true;
}

void RegistrarIds(xmlDoc* Doc, std::string_view infElement, const std::string& IdAttr) {
    RegistrarIdsAbaixo(Doc, xmlDocGetRootElement(Doc), infElement, IdAttr);
}

TXmlSecKey ChaveXmlSec(EVP_PKEY* Chave) {
    if (Chave == nullptr) return {};
    openssl::TChave referencia(Chave);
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

}  // namespace zori::xml
