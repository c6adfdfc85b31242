#pragma once
// Reading the parts of a certificate context: names as text, extensions by OID, the
// alternative names of an extension decoded, and the platform's file times.
#include "platform/windows/wincrypt/WinCryptTypes.h"

#include <cstdint>
#include <string>

namespace zori::wincrypt {

inline constexpr char szOID_SUBJECT_ALT_NAME2[] = "2.5.29.17";

inline constexpr DWORD CERT_ALT_NAME_OTHER_NAME = 1;
inline constexpr DWORD CERT_ALT_NAME_RFC822_NAME = 2;
inline constexpr DWORD CERT_ALT_NAME_DNS_NAME = 3;
inline constexpr DWORD CERT_ALT_NAME_DIRECTORY_NAME = 5;
inline constexpr DWORD CERT_ALT_NAME_URL = 7;
inline constexpr DWORD CERT_ALT_NAME_IP_ADDRESS = 8;

// Value: the encoded value of the other name (an ICP-Brasil value is an octet string:
// 04, its length, its bytes).
struct CERT_OTHER_NAME {
    char* pszObjId = nullptr;
    CRYPT_OBJID_BLOB Value;
};

// One alternative name: pOtherName for CERT_ALT_NAME_OTHER_NAME, pwszText for the e-mail,
// DNS and URL choices, Blob for a directory name (encoded) or an IP address; the others
// carry only their choice.
struct CERT_ALT_NAME_ENTRY {
    DWORD dwAltNameChoice = 0;
    CERT_OTHER_NAME* pOtherName = nullptr;
    LPWSTR pwszText = nullptr;
    CRYPT_DATA_BLOB Blob;
};

struct CERT_ALT_NAME_INFO {
    DWORD cAltEntry = 0;
    CERT_ALT_NAME_ENTRY* rgAltEntry = nullptr;
};

// The name as text: CERT_X500_NAME_STR gives "C=BR, O=..., CN=..." in the certificate's
// order. Answers the characters written with the terminating zero (the size needed when psz
// is null or csz 0); a longer text is cut to fit. 0 when the name cannot be decoded.
DWORD CertNameToStrW(DWORD dwCertEncodingType, const CERT_NAME_BLOB* pName, DWORD dwStrType, LPWSTR psz, DWORD csz);

// The extension with that OID, or null (CRYPT_E_NOT_FOUND).
CERT_EXTENSION* CertFindExtension(const char* pszObjId, DWORD cExtensions, CERT_EXTENSION* rgExtensions);

// Decodes an encoded structure into the caller's memory, everything it points at included.
// lpszStructType szOID_SUBJECT_ALT_NAME2 decodes alternative names into a
// CERT_ALT_NAME_INFO. pvStructInfo null asks for the size; a buffer too small fails with
// ERROR_MORE_DATA. Bytes that do not decode fail with CRYPT_E_BAD_ENCODE; another structure
// type with CRYPT_E_NOT_FOUND.
BOOL CryptDecodeObject(DWORD dwCertEncodingType, const char* lpszStructType, const BYTE* pbEncoded, DWORD cbEncoded,
                       DWORD dwFlags, void* pvStructInfo, DWORD* pcbStructInfo);

// Seconds since 1970 (UTC) of a file time.
std::int64_t FileTimeParaUnix(const FILETIME& Tempo);

// The name as UTF-8 text (CERT_X500_NAME_STR); empty when it does not decode.
std::string TextoDoNome(const CERT_NAME_BLOB& Nome);
// The serial number of a certificate's information, most significant byte first, in
// upper-case hexadecimal.
std::string TextoDoNumeroSerie(const CRYPT_INTEGER_BLOB& Serial);

}  // namespace zori::wincrypt
