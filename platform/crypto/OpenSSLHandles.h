#pragma once
// Owners of the OpenSSL handles this program uses, one per kind (LibraryHandle.h).
#include "platform/LibraryHandle.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace zori::openssl {

namespace detail {
// A certificate chain owns its certificates.
inline void LiberarCadeia(STACK_OF(X509) * cadeia) { sk_X509_pop_free(cadeia, X509_free); }
inline void LiberarBio(BIO* bio) { BIO_free_all(bio); }
}  // namespace detail

using TBio = TLibraryHandle<BIO, detail::LiberarBio>;
using TPkcs12 = TLibraryHandle<PKCS12, PKCS12_free>;
using TX509 = TLibraryHandle<X509, X509_free>;
using TCadeiaX509 = TLibraryHandle<STACK_OF(X509), detail::LiberarCadeia>;
using TChave = TLibraryHandle<EVP_PKEY, EVP_PKEY_free>;
using TContextoDigest = TLibraryHandle<EVP_MD_CTX, EVP_MD_CTX_free>;
using TNomesGerais = TLibraryHandle<GENERAL_NAMES, GENERAL_NAMES_free>;

}  // namespace zori::openssl
