#pragma once
// PFX (PKCS#12) files and this platform's CryptoAPI layer: recognising one, checking its
// password, importing it into a memory store (its certificate with the key in a new key
// container, and the chain that came with it) and exporting a store as one.
#include "platform/crypto/CertContext.h"
#include "platform/windows/wincrypt/WinCryptTypes.h"

#include <memory>

namespace zori::wincrypt {

inline constexpr DWORD REPORT_NO_PRIVATE_KEY = 0x1;
inline constexpr DWORD REPORT_NOT_ABLE_TO_EXPORT_PRIVATE_KEY = 0x2;
inline constexpr DWORD EXPORT_PRIVATE_KEYS = 0x4;
inline constexpr DWORD PKCS12_INCLUDE_EXTENDED_PROPERTIES = 0x10;

// Whether the bytes are a PFX at all (the password is not looked at).
BOOL PFXIsPFXBlob(const CRYPT_DATA_BLOB* pPFX);
// Whether the password opens the PFX (checked against its integrity code).
BOOL PFXVerifyPassword(const CRYPT_DATA_BLOB* pPFX, LPCWSTR szPassword, DWORD dwFlags);
// A memory store with the PFX's certificates; the one with the key gets a new container of
// the RSA full provider, whose key may be exported when dwFlags has CRYPT_EXPORTABLE (a PFX
// without a key gives its certificates alone). Null with ERROR_INVALID_PASSWORD when the
// PFX does not open with the password.
HCERTSTORE PFXImportCertStore(const CRYPT_DATA_BLOB* pPFX, LPCWSTR szPassword, DWORD dwFlags);
// The same for a PFX already opened (the certificate owner's context), so it is not opened
// a second time.
HCERTSTORE ImportarPFXAberto(std::shared_ptr<const http::TCertContext> Aberto, DWORD dwFlags);
// The store's certificates as a PFX protected with the password: with EXPORT_PRIVATE_KEYS
// the keys that may be exported go with their certificates, and with
// REPORT_NOT_ABLE_TO_EXPORT_PRIVATE_KEY a key that may not fails the call
// (NTE_BAD_KEY_STATE). pPFX->pbData null asks for the size (pPFX->cbData).
BOOL PFXExportCertStoreEx(HCERTSTORE hStore, CRYPT_DATA_BLOB* pPFX, LPCWSTR szPassword, void* pvReserved,
                          DWORD dwFlags);

}  // namespace zori::wincrypt
