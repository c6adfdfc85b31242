/*
 * Pairs each handle type with the call that releases it, giving one owner type per kind through
 * TLibraryHandle. The functions in detail bring the release calls to one shape, a single handle
 * argument and no result, so that they can serve as template arguments. CertFreeCertificateChain
 * is passed directly, with no wrapper.
 */
#pragma once
// Owners of the handles of this platform's CryptoAPI layer, one per kind (LibraryHandle.h).
#include "platform/LibraryHandle.h"
#include "platform/windows/wincrypt/CertChain.h"
#include "platform/windows/wincrypt/CertStore.h"
#include "platform/windows/wincrypt/CryptProv.h"
#include "platform/windows/wincrypt/NCrypt.h"

namespace zori::wincrypt {

namespace detail {
// The wrapper supplies the flags argument, 0, which an owner holding just the handle could not
// pass; LiberarProvedor does the same.
inline void FecharStore(TCertStore* s) { CertCloseStore(s, 0); }
inline void LiberarContexto(const CERT_CONTEXT* c) { CertFreeCertificateContext(c); }
inline void LiberarProvedor(TProvedorCrypt* p) { CryptReleaseContext(p, 0); }
inline void DestruirChave(TChaveCrypt* k) { CryptDestroyKey(k); }
inline void DestruirHash(THashCrypt* h) { CryptDestroyHash(h); }
inline void LiberarChaveNCrypt(TChaveNCrypt* k) { NCryptFreeObject(k); }
}  // namespace detail

using TStoreHandle = TLibraryHandle<TCertStore, detail::FecharStore>;
using TContextoHandle = TLibraryHandle<const CERT_CONTEXT, detail::LiberarContexto>;
using TCadeiaHandle = TLibraryHandle<const CERT_CHAIN_CONTEXT, CertFreeCertificateChain>;
using TProvedorHandle = TLibraryHandle<TProvedorCrypt, detail::LiberarProvedor>;
using TChaveHandle = TLibraryHandle<TChaveCrypt, detail::DestruirChave>;
using THashHandle = TLibraryHandle<THashCrypt, detail::DestruirHash>;
using TChaveNCryptHandle = TLibraryHandle<TChaveNCrypt, detail::LiberarChaveNCrypt>;

}  // namespace zori::wincrypt
