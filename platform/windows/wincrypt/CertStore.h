#pragma once
// Certificate stores and certificate contexts of this platform's CryptoAPI layer.
//
// A system store is a folder (CertStoreFolder.h): opening one reads the certificates of its
// folder; it is always read-only here. A memory store holds what is added to it. A context
// is a counted reference: the store holds one for each of its certificates, and every
// context a call hands out is one more, released with CertFreeCertificateContext. A context
// stays valid after its store is closed, for as long as references to it remain.
#include "platform/crypto/CertContext.h"
#include "platform/windows/wincrypt/KeyContainers.h"
#include "platform/windows/wincrypt/WinCryptTypes.h"

#include <memory>

namespace zori::wincrypt {

inline constexpr DWORD CERT_STORE_PROV_MEMORY = 2;
inline constexpr DWORD CERT_STORE_PROV_SYSTEM_W = 10;
inline constexpr DWORD CERT_SYSTEM_STORE_CURRENT_USER = 0x10000;
inline constexpr DWORD CERT_SYSTEM_STORE_LOCAL_MACHINE = 0x20000;
inline constexpr DWORD CERT_SYSTEM_STORE_LOCATION_MASK = 0x00FF0000;
inline constexpr DWORD CERT_STORE_READONLY_FLAG = 0x8000;
inline constexpr DWORD CERT_STORE_ADD_REPLACE_EXISTING = 3;
inline constexpr DWORD CERT_STORE_ADD_ALWAYS = 4;
inline constexpr DWORD CERT_CLOSE_STORE_FORCE_FLAG = 1;
inline constexpr DWORD CERT_CLOSE_STORE_CHECK_FLAG = 2;

// Provider CERT_STORE_PROV_MEMORY (pvPara unused) or CERT_STORE_PROV_SYSTEM_W (pvPara the
// store's name, a wide text such as u"My", and dwFlags its location,
// CERT_SYSTEM_STORE_CURRENT_USER or CERT_SYSTEM_STORE_LOCAL_MACHINE). Null on failure: an
// unknown provider or location, or a name that is empty or not a plain folder name
// (E_INVALIDARG). A system store whose folder does not exist opens empty; one with an entry's
// file that exists but cannot be read raises EFileReadError naming it (CertStoreFolder.h).
HCERTSTORE CertOpenStore(DWORD lpszStoreProvider, DWORD dwEncodingType, void* hCryptProv, DWORD dwFlags,
                         const void* pvPara);
// Releases the store's references to its certificates.
BOOL CertCloseStore(HCERTSTORE hCertStore, DWORD dwFlags);
// The certificate after pPrevCertContext (the first for null) as a new reference, null after
// the last (CRYPT_E_NOT_FOUND). pPrevCertContext is released.
PCCERT_CONTEXT CertEnumCertificatesInStore(HCERTSTORE hCertStore, PCCERT_CONTEXT pPrevCertContext);
// Adds the certificate (and its key) to a memory store; CERT_STORE_ADD_REPLACE_EXISTING
// replaces a context of the same certificate. A system store refuses (ERROR_ACCESS_DENIED).
// ppStoreContext, when given, receives a new reference to the stored context.
BOOL CertAddCertificateContextToStore(HCERTSTORE hCertStore, PCCERT_CONTEXT pCertContext, DWORD dwAddDisposition,
                                      PCCERT_CONTEXT* ppStoreContext);
PCCERT_CONTEXT CertDuplicateCertificateContext(PCCERT_CONTEXT pCertContext);
BOOL CertFreeCertificateContext(PCCERT_CONTEXT pCertContext);
// A context of an encoded (DER) certificate, without key and outside any store; null with
// CRYPT_E_ASN1_BADTAG when the bytes are no certificate.
PCCERT_CONTEXT CertCreateCertificateContext(DWORD dwCertEncodingType, const BYTE* pbCertEncoded, DWORD cbCertEncoded);
// CERT_HASH_PROP_ID (SHA-1 of the encoded certificate) or CERT_KEY_PROV_INFO_PROP_ID (a
// CRYPT_KEY_PROV_INFO with its texts in the same buffer; CRYPT_E_NOT_FOUND for a
// certificate without key). pvData null asks for the size; a buffer too small gives
// ERROR_MORE_DATA and the size.
BOOL CertGetCertificateContextProperty(PCCERT_CONTEXT pCertContext, DWORD dwPropId, void* pvData, DWORD* pcbData);

// --- For the other layers of this platform --------------------------------------------------

// A new context (one reference) of an opened certificate and the container of its key
// (null for a certificate without key); hCertStore is the store it is added to first.
PCCERT_CONTEXT CriarContexto(std::shared_ptr<const http::TCertContext> Certificado,
                             std::shared_ptr<TRecipienteChave> Recipiente);
// A new context (one reference) of a certificate, without key, holding its own reference
// to Certificado (which the caller may free afterwards); null for a null pointer.
PCCERT_CONTEXT ContextoPublico(X509* Certificado);
// The opened certificate behind a context (null for null).
std::shared_ptr<const http::TCertContext> CertificadoDoContexto(PCCERT_CONTEXT pCertContext);
// The key container of a context; null when the certificate has no key.
std::shared_ptr<TRecipienteChave> RecipienteDoContexto(PCCERT_CONTEXT pCertContext);

}  // namespace zori::wincrypt
