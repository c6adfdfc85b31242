#pragma once
// Key providers, keys and hashes of this platform's CryptoAPI layer, over OpenSSL.
//
// Providers: PROV_RSA_FULL (the "Microsoft Base/Enhanced/Strong" names, and a card's own
// provider) computes MD5 and SHA-1 but no SHA-2 digest; PROV_RSA_AES computes SHA-1 and the
// SHA-2 digests. A provider is opened on a key container (KeyContainers.h) or as a
// verification context without one (CRYPT_VERIFYCONTEXT), into which keys may be imported.
// A legacy provider reaches every container whose key is not a CNG key.
//
// Signatures leave CryptSignHashW least significant byte first and CryptVerifySignatureW
// takes them the same way, as the platform does. A key on a card signs only after its PIN
// was handed (CryptSetProvParam).
#include "platform/windows/wincrypt/WinCryptTypes.h"

#include <memory>

namespace zori::wincrypt {

struct CERT_CONTEXT;
struct CERT_PUBLIC_KEY_INFO;
class TRecipienteChave;

// Opens a provider of the type on a container (pszContainer) or as a verification context
// (dwFlags CRYPT_VERIFYCONTEXT, no container). pszProvider null means the type's default.
// Fails with NTE_PROV_TYPE_NOT_DEF for a type this platform has not, NTE_KEYSET_NOT_DEF for
// a provider name it does not know, NTE_BAD_KEYSET for a container that does not exist.
BOOL CryptAcquireContextW(HCRYPTPROV* phProv, LPCWSTR pszContainer, LPCWSTR pszProvider, DWORD dwProvType,
                          DWORD dwFlags);
BOOL CryptReleaseContext(HCRYPTPROV hProv, DWORD dwFlags);
// PP_IMPTYPE: a DWORD, CRYPT_IMPL_HARDWARE or CRYPT_IMPL_SOFTWARE.
BOOL CryptGetProvParam(HCRYPTPROV hProv, DWORD dwParam, BYTE* pbData, DWORD* pdwDataLen, DWORD dwFlags);
// PP_SIGNATURE_PIN and PP_KEYEXCHANGE_PIN: pbData a zero-terminated PIN handed to the card of
// the provider's container (an empty one clears it). A wrong PIN fails with
// SCARD_W_WRONG_CHV, a blocked card with SCARD_W_CHV_BLOCKED.
BOOL CryptSetProvParam(HCRYPTPROV hProv, DWORD dwParam, const BYTE* pbData, DWORD dwFlags);

// The private key of a certificate: a provider opened on its container, or with
// CRYPT_ACQUIRE_ALLOW_NCRYPT_KEY_FLAG a CNG key handle (key kind
// CERT_NCRYPT_KEY_SPEC) for a key of a CNG provider. The caller always frees what it gets
// (CryptReleaseContext or NCryptFreeObject). Fails with CRYPT_E_NO_KEY_PROPERTY for a
// certificate without key and NTE_BAD_KEYSET for a CNG key asked for without the flag.
BOOL CryptAcquireCertificatePrivateKey(const CERT_CONTEXT* pCert, DWORD dwFlags, void* pvParameters,
                                       HCRYPTPROV_OR_NCRYPT_KEY_HANDLE* phCryptProvOrNCryptKey, DWORD* pdwKeySpec,
                                       BOOL* pfCallerFreeProvOrNCryptKey);

// The provider's key of that kind (NTE_NO_KEY when it has none).
BOOL CryptGetUserKey(HCRYPTPROV hProv, DWORD dwKeySpec, HCRYPTKEY* phUserKey);
// A key as PRIVATEKEYBLOB (this platform's own form, read only by CryptImportKey).
// NTE_BAD_KEY_STATE for a key that may not be exported.
BOOL CryptExportKey(HCRYPTKEY hKey, HCRYPTKEY hExpKey, DWORD dwBlobType, DWORD dwFlags, BYTE* pbData,
                    DWORD* pdwDataLen);
// Puts an exported private key into the provider, where hashes of that provider sign with
// it.
BOOL CryptImportKey(HCRYPTPROV hProv, const BYTE* pbData, DWORD dwDataLen, HCRYPTKEY hPubKey, DWORD dwFlags,
                    HCRYPTKEY* phKey);
// The public key of a certificate, for CryptVerifySignatureW.
BOOL CryptImportPublicKeyInfo(HCRYPTPROV hCryptProv, DWORD dwCertEncodingType, const CERT_PUBLIC_KEY_INFO* pInfo,
                              HCRYPTKEY* phKey);
BOOL CryptDestroyKey(HCRYPTKEY hKey);

// NTE_BAD_ALGID for a digest the provider does not compute.
BOOL CryptCreateHash(HCRYPTPROV hProv, ALG_ID Algid, HCRYPTKEY hKey, DWORD dwFlags, HCRYPTHASH* phHash);
BOOL CryptHashData(HCRYPTHASH hHash, const BYTE* pbData, DWORD dwDataLen, DWORD dwFlags);
// HP_HASHVAL: the hash's value (the hash ends: no more data may be added).
BOOL CryptGetHashParam(HCRYPTHASH hHash, DWORD dwParam, BYTE* pbData, DWORD* pdwDataLen, DWORD dwFlags);
// PKCS#1 v1.5 signature of the hash with the provider's key of dwKeySpec, least significant
// byte first. pbSignature null asks for the size; *pdwSigLen is the signature's length.
BOOL CryptSignHashW(HCRYPTHASH hHash, DWORD dwKeySpec, LPCWSTR szDescription, DWORD dwFlags, BYTE* pbSignature,
                    DWORD* pdwSigLen);
// NTE_BAD_SIGNATURE when the signature (least significant byte first) does not verify.
BOOL CryptVerifySignatureW(HCRYPTHASH hHash, const BYTE* pbSignature, DWORD dwSigLen, HCRYPTKEY hPubKey,
                           LPCWSTR szDescription, DWORD dwFlags);
BOOL CryptDestroyHash(HCRYPTHASH hHash);

// --- For the other layers of this platform --------------------------------------------------

// The container a provider was opened on (null for a verification context).
std::shared_ptr<TRecipienteChave> RecipienteDoProvedor(HCRYPTPROV hProv);
// The version text of this layer (its cryptographic library's).
std::string VersaoDaBiblioteca();

}  // namespace zori::wincrypt
