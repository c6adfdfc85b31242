#pragma once
// The CNG key calls of this platform (bound at run time where the platform has them): the
// properties of a key of a CNG key storage provider.
#include "platform/windows/wincrypt/WinCryptTypes.h"

#include <memory>

namespace zori::wincrypt {

// NCRYPT_IMPL_TYPE_PROPERTY: a DWORD with NCRYPT_IMPL_HARDWARE_FLAG for a key on a card or
// NCRYPT_IMPL_SOFTWARE_FLAG. pbOutput null asks for the size. Answers 0 or an error code
// (NTE_NOT_SUPPORTED for another property, ERROR_MORE_DATA for a buffer too small).
SECURITY_STATUS NCryptGetProperty(NCRYPT_KEY_HANDLE hObject, LPCWSTR pszProperty, BYTE* pbOutput, DWORD cbOutput,
                                  DWORD* pcbResult, DWORD dwFlags);
// NCRYPT_PIN_PROPERTY: the PIN of the key's card, its bytes ending in a zero byte (an
// empty PIN clears the one handed before). Answers 0, SCARD_W_WRONG_CHV or
// SCARD_W_CHV_BLOCKED.
SECURITY_STATUS NCryptSetProperty(NCRYPT_KEY_HANDLE hObject, LPCWSTR pszProperty, const BYTE* pbInput, DWORD cbInput,
                                  DWORD dwFlags);
SECURITY_STATUS NCryptFreeObject(NCRYPT_KEY_HANDLE hObject);

// --- For this layer ------------------------------------------------------------------------
class TRecipienteChave;
// A new CNG key handle on a container.
NCRYPT_KEY_HANDLE AbrirChaveNCrypt(std::shared_ptr<TRecipienteChave> Recipiente);

}  // namespace zori::wincrypt
