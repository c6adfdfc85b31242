#pragma once
// The types, constants and error codes of this platform's CryptoAPI layer (the certificate
// store, key providers, hashes, PFX import and export, CNG keys). The layer is our own,
// over OpenSSL; it offers the calls the cryptographic back ends and the CAPICOM and MSXML
// stand-ins make, with the numbers those callers pass and test.
//
// Every call records the calling thread's last error (winnet::GetLastError, one per thread
// for all of this platform's layers): 0 when it succeeds, its code when it fails. The calls
// that release a handle leave it as it was when they succeed, so releasing what a failed
// step had made does not hide that step's code.
#include "platform/http/WinNetError.h"

#include <cstdint>

namespace zori::wincrypt {

using winnet::DWORD;
using winnet::GetLastError;
using winnet::SetLastError;
using BOOL = int;
inline constexpr BOOL FALSE = 0;
inline constexpr BOOL TRUE = 1;
using BYTE = std::uint8_t;
using ALG_ID = DWORD;
using LPCWSTR = const char16_t*;
using LPWSTR = char16_t*;
// Status of the CNG calls (0 on success, otherwise an error code).
using SECURITY_STATUS = DWORD;

// --- Error codes --------------------------------------------------------------------------
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_INVALID_PASSWORD = 86;
inline constexpr DWORD ERROR_MORE_DATA = 234;
inline constexpr DWORD ERROR_NO_TOKEN = 1008;
inline constexpr DWORD ERROR_CANCELLED = 1223;
inline constexpr DWORD NTE_BAD_DATA = 0x80090005;
inline constexpr DWORD NTE_BAD_SIGNATURE = 0x80090006;
inline constexpr DWORD NTE_BAD_HASH_STATE = 0x8009000C;
inline constexpr DWORD NTE_BAD_ALGID = 0x80090008;
inline constexpr DWORD NTE_BAD_KEY_STATE = 0x8009000B;
inline constexpr DWORD NTE_NO_KEY = 0x8009000D;
inline constexpr DWORD NTE_BAD_TYPE = 0x8009000A;
inline constexpr DWORD NTE_BAD_PROV_TYPE = 0x80090014;
inline constexpr DWORD NTE_BAD_KEYSET = 0x80090016;
inline constexpr DWORD NTE_PROV_TYPE_NOT_DEF = 0x80090017;
inline constexpr DWORD NTE_KEYSET_NOT_DEF = 0x80090019;
inline constexpr DWORD NTE_KEYSET_ENTRY_BAD = 0x8009001A;
inline constexpr DWORD NTE_NOT_SUPPORTED = 0x80090029;
inline constexpr DWORD CRYPT_E_NOT_FOUND = 0x80092004;
inline constexpr DWORD CRYPT_E_NO_KEY_PROPERTY = 0x8009200B;
inline constexpr DWORD CRYPT_E_BAD_ENCODE = 0x80092002;
inline constexpr DWORD CRYPT_E_ASN1_BADTAG = 0x8009310B;
inline constexpr DWORD E_INVALIDARG = 0x80070057;
inline constexpr DWORD SCARD_W_WRONG_CHV = 0x8010006B;
inline constexpr DWORD SCARD_W_CHV_BLOCKED = 0x8010006C;
inline constexpr DWORD SCARD_W_CANCELLED_BY_USER = 0x8010006E;

// --- Encodings, providers, algorithms ------------------------------------------------------
inline constexpr DWORD X509_ASN_ENCODING = 0x1;
inline constexpr DWORD PKCS_7_ASN_ENCODING = 0x10000;

inline constexpr DWORD PROV_RSA_FULL = 1;
inline constexpr DWORD PROV_RSA_AES = 24;
// Keys of the CNG key storage providers carry this provider type.
inline constexpr DWORD PROV_CNG = 0;
inline constexpr DWORD CRYPT_VERIFYCONTEXT = 0xF0000000;
inline constexpr DWORD CRYPT_EXPORTABLE = 0x1;

inline constexpr DWORD AT_KEYEXCHANGE = 1;
inline constexpr DWORD AT_SIGNATURE = 2;
// The key kind answered for a CNG key.
inline constexpr DWORD CERT_NCRYPT_KEY_SPEC = 0xFFFFFFFF;

inline constexpr ALG_ID CALG_MD2 = 0x8001;
inline constexpr ALG_ID CALG_MD4 = 0x8002;
inline constexpr ALG_ID CALG_MD5 = 0x8003;
inline constexpr ALG_ID CALG_SHA1 = 0x8004;
inline constexpr ALG_ID CALG_SHA_256 = 0x800C;
inline constexpr ALG_ID CALG_SHA_512 = 0x800E;
inline constexpr ALG_ID CALG_RSA_SIGN = 0x2400;
inline constexpr ALG_ID CALG_RSA_KEYX = 0xA400;

// Provider parameters.
inline constexpr DWORD PP_IMPTYPE = 3;
inline constexpr DWORD PP_KEYEXCHANGE_PIN = 32;
inline constexpr DWORD PP_SIGNATURE_PIN = 33;
inline constexpr DWORD CRYPT_IMPL_HARDWARE = 1;
inline constexpr DWORD CRYPT_IMPL_SOFTWARE = 2;

// Hash parameters and key blobs.
inline constexpr DWORD HP_HASHVAL = 2;
inline constexpr BYTE PRIVATEKEYBLOB = 7;

// Certificate properties.
inline constexpr DWORD CERT_KEY_PROV_INFO_PROP_ID = 2;
inline constexpr DWORD CERT_HASH_PROP_ID = 3;

// Name formats.
inline constexpr DWORD CERT_X500_NAME_STR = 3;

// Acquiring a certificate's private key.
inline constexpr DWORD CRYPT_ACQUIRE_ALLOW_NCRYPT_KEY_FLAG = 0x10000;

// CNG key properties and their implementation bits.
inline constexpr char16_t NCRYPT_IMPL_TYPE_PROPERTY[] = u"Impl Type";
inline constexpr char16_t NCRYPT_PIN_PROPERTY[] = u"SmartCardPin";
inline constexpr DWORD NCRYPT_IMPL_HARDWARE_FLAG = 0x1;
inline constexpr DWORD NCRYPT_IMPL_SOFTWARE_FLAG = 0x2;

// --- Data of a certificate ----------------------------------------------------------------
struct CRYPT_INTEGER_BLOB {
    DWORD cbData = 0;
    BYTE* pbData = nullptr;
};
using CRYPT_DATA_BLOB = CRYPT_INTEGER_BLOB;
using CERT_NAME_BLOB = CRYPT_INTEGER_BLOB;
using CRYPT_OBJID_BLOB = CRYPT_INTEGER_BLOB;

// 100-nanosecond intervals since 1 January 1601, UTC.
struct FILETIME {
    DWORD dwLowDateTime = 0;
    DWORD dwHighDateTime = 0;
};

struct CRYPT_ALGORITHM_IDENTIFIER {
    const char* pszObjId = nullptr;
    CRYPT_OBJID_BLOB Parameters;
};

struct CRYPT_BIT_BLOB {
    DWORD cbData = 0;
    BYTE* pbData = nullptr;
    DWORD cUnusedBits = 0;
};

struct CERT_PUBLIC_KEY_INFO {
    CRYPT_ALGORITHM_IDENTIFIER Algorithm;
    CRYPT_BIT_BLOB PublicKey;
};

// Value: the extension's encoded value (the content of its octet string).
struct CERT_EXTENSION {
    const char* pszObjId = nullptr;
    BOOL fCritical = FALSE;
    CRYPT_OBJID_BLOB Value;
};

// SerialNumber holds the serial's bytes least significant first.
struct CERT_INFO {
    DWORD dwVersion = 0;
    CRYPT_INTEGER_BLOB SerialNumber;
    CERT_NAME_BLOB Issuer;
    FILETIME NotBefore;
    FILETIME NotAfter;
    CERT_NAME_BLOB Subject;
    CERT_PUBLIC_KEY_INFO SubjectPublicKeyInfo;
    DWORD cExtension = 0;
    CERT_EXTENSION* rgExtension = nullptr;
};

struct TCertStore;
using HCERTSTORE = TCertStore*;

// A certificate context: the encoded certificate and its decoded information. Contexts are
// counted references; every context a call hands out is released with
// CertFreeCertificateContext. hCertStore names the store the context was first added to,
// which the context does not keep open.
struct CERT_CONTEXT {
    DWORD dwCertEncodingType = 0;
    BYTE* pbCertEncoded = nullptr;
    DWORD cbCertEncoded = 0;
    CERT_INFO* pCertInfo = nullptr;
    HCERTSTORE hCertStore = nullptr;
};
using PCCERT_CONTEXT = const CERT_CONTEXT*;

// The key provider information of a certificate (CERT_KEY_PROV_INFO_PROP_ID).
struct CRYPT_KEY_PROV_INFO {
    LPWSTR pwszContainerName = nullptr;
    LPWSTR pwszProvName = nullptr;
    DWORD dwProvType = 0;
    DWORD dwFlags = 0;
    DWORD dwKeySpec = 0;
};

// --- Handles of providers, keys and hashes ------------------------------------------------
struct TProvedorCrypt;
struct TChaveCrypt;
struct THashCrypt;
struct TChaveNCrypt;
using HCRYPTPROV = TProvedorCrypt*;
using HCRYPTKEY = TChaveCrypt*;
using HCRYPTHASH = THashCrypt*;
using NCRYPT_KEY_HANDLE = TChaveNCrypt*;
// A legacy provider or a CNG key, as the key kind answered with it tells
// (CERT_NCRYPT_KEY_SPEC for a CNG key).
using HCRYPTPROV_OR_NCRYPT_KEY_HANDLE = void*;

}  // namespace zori::wincrypt
