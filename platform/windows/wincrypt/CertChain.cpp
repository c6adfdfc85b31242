/*
 * Builds a certificate's chain by repeated search: starting from the given certificate, it looks
 * among the candidates for one that issued the last element, appends it, and goes on until it
 * reaches a self-signed certificate or finds no issuer. The result is one heap object whose public
 * pointers lead into its own vectors, so it must go back through CertFreeCertificateChain, which
 * also drops the certificate references it holds. A chain that stops short of a root is still
 * returned as success.
 */
#include "platform/windows/wincrypt/CertChain.h"

#include "platform/windows/wincrypt/CertStore.h"

#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <string>
#include <vector>

namespace zori::wincrypt {
namespace {

// The chain and the storage its public fields point into.
struct TCadeia : CERT_CHAIN_CONTEXT {
    std::vector<CERT_CHAIN_ELEMENT> elementos;
    std::vector<CERT_CHAIN_ELEMENT*> ponteiros;
    CERT_SIMPLE_CHAIN simples;
    CERT_SIMPLE_CHAIN* ponteiroSimples = nullptr;
};

// Every certificate that may issue another in the chain: the ones that came with the
// certificate's PFX, then those of the additional store. Each a new reference.
std::vector<PCCERT_CONTEXT> Candidatos(PCCERT_CONTEXT inicio, HCERTSTORE adicional) {
    std::vector<PCCERT_CONTEXT> candidatos;
    const auto certificado = CertificadoDoContexto(inicio);
    if (STACK_OF(X509)* cadeia = certificado->Cadeia())
        for (int i = 0; i < sk_X509_num(cadeia); ++i)
            if (PCCERT_CONTEXT c = ContextoPublico(sk_X509_value(cadeia, i))) candidatos.push_back(c);
    // Each enumeration step frees the context passed to it, so the list keeps a duplicate that
    // outlives the loop.
    if (adicional != nullptr)
        for (PCCERT_CONTEXT c = CertEnumCertificatesInStore(adicional, nullptr); c != nullptr;
             c = CertEnumCertificatesInStore(adicional, c))
            candidatos.push_back(CertDuplicateCertificateContext(c));
    return candidatos;
}

}  // namespace

BOOL CertGetCertificateChain(void*, PCCERT_CONTEXT pCertContext, const FILETIME*, HCERTSTORE hAdditionalStore,
                             const void*, DWORD, void*, PCCERT_CHAIN_CONTEXT* ppChainContext) {
    if (pCertContext == nullptr || ppChainContext == nullptr) {
        SetLastError(E_INVALIDARG);
        return FALSE;
    }
    std::vector<PCCERT_CONTEXT> candidatos = Candidatos(pCertContext, hAdditionalStore);
    auto cadeia = std::make_unique<TCadeia>();
    cadeia->elementos.push_back({CertDuplicateCertificateContext(pCertContext)});
    for (;;) {
        // The raw pointer stays valid after the temporary shared pointer is gone, because the
        // context in the chain keeps the certificate alive.
        X509* atual = CertificadoDoContexto(cadeia->elementos.back().pCertContext)->Certificado();
        if (X509_check_issued(atual, atual) == X509_V_OK) break;  // self-signed: the root
        PCCERT_CONTEXT emissor = nullptr;
        for (PCCERT_CONTEXT& c : candidatos)
            if (c != nullptr && X509_check_issued(CertificadoDoContexto(c)->Certificado(), atual) == X509_V_OK) {
                emissor = c;
                // The reference moves to the chain. An emptied slot is neither freed below nor
                // matched again, so two certificates that issue each other cannot loop forever.
                c = nullptr;
                break;
            }
        if (emissor == nullptr) break;
        cadeia->elementos.push_back({emissor});
    }
    for (PCCERT_CONTEXT c : candidatos)
        if (c != nullptr) CertFreeCertificateContext(c);
    // Addresses are taken only once the vector has stopped growing, since a reallocation would
    // leave them dangling.
    for (CERT_CHAIN_ELEMENT& e : cadeia->elementos) cadeia->ponteiros.push_back(&e);
    cadeia->simples = {static_cast<DWORD>(cadeia->ponteiros.size()), cadeia->ponteiros.data()};
    cadeia->ponteiroSimples = &cadeia->simples;
    cadeia->cChain = 1;
    cadeia->rgpChain = &cadeia->ponteiroSimples;
    *ppChainContext = cadeia.release();
    SetLastError(0);
    return TRUE;
}

void CertFreeCertificateChain(PCCERT_CHAIN_CONTEXT pChainContext) {
    if (pChainContext == nullptr) return;
    auto* cadeia = static_cast<TCadeia*>(const_cast<CERT_CHAIN_CONTEXT*>(pChainContext));
    for (CERT_CHAIN_ELEMENT& e : cadeia->elementos) CertFreeCertificateContext(e.pCertContext);
    delete cadeia;
}

}  // namespace zori::wincrypt
