#pragma once
// Certificate chains of this platform's CryptoAPI layer: a certificate followed by its
// issuers, as far as they are known (the chain that came with its PFX and the certificates
// of an additional store). Revocation and trust are not judged here.
#include "platform/windows/wincrypt/WinCryptTypes.h"

namespace zori::wincrypt {

struct CERT_CHAIN_ELEMENT {
    PCCERT_CONTEXT pCertContext = nullptr;
};

struct CERT_SIMPLE_CHAIN {
    DWORD cElement = 0;
    CERT_CHAIN_ELEMENT** rgpElement = nullptr;
};

struct CERT_CHAIN_CONTEXT {
    DWORD cChain = 0;
    CERT_SIMPLE_CHAIN** rgpChain = nullptr;
};
using PCCERT_CHAIN_CONTEXT = const CERT_CHAIN_CONTEXT*;

// One simple chain: the certificate first, then each issuer found. hChainEngine (null for
// the default engine), pTime, pChainPara and dwFlags are not looked at. The chain is freed
// with CertFreeCertificateChain.
BOOL CertGetCertificateChain(void* hChainEngine, PCCERT_CONTEXT pCertContext, const FILETIME* pTime,
                             HCERTSTORE hAdditionalStore, const void* pChainPara, DWORD dwFlags, void* pvReserved,
                             PCCERT_CHAIN_CONTEXT* ppChainContext);
void CertFreeCertificateChain(PCCERT_CHAIN_CONTEXT pChainContext);

}  // namespace zori::wincrypt
