/*
 * Gives each C handle a unique_ptr type whose deleter is the library's own release function, so
 * handles are freed on every path, exceptions included. The release is part of the type and not a
 * stored pointer, so an owner needs no extra argument when it is built.
 */
#pragma once
// Owners of the C libraries' handles the double holds: one template, one release per kind.
// A release never throws.
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <xmlsec/keys.h>
#include <xmlsec/xmldsig.h>

#include <memory>

namespace zori::autoridade {

template <typename T, auto Liberar>
struct TLiberador {
    // unique_ptr does not call its deleter for a null pointer, so a release function here receives
    // a real handle.
    void operator()(T* p) const noexcept { Liberar(p); }
};

template <typename T, auto Liberar>
using TDono = std::unique_ptr<T, TLiberador<T, Liberar>>;

// xmlFree is a replaceable function pointer and not a constant, so it cannot be a template
// argument itself; this wrapper can.
inline void LiberarTextoXml(xmlChar* p) { xmlFree(p); }

using TDocumento = TDono<xmlDoc, xmlFreeDoc>;
using TTextoXml = TDono<xmlChar, LiberarTextoXml>;
using TBufferXml = TDono<xmlBuffer, xmlBufferFree>;
using TSchema = TDono<xmlSchema, xmlSchemaFree>;
using TLeitorSchema = TDono<xmlSchemaParserCtxt, xmlSchemaFreeParserCtxt>;
using TValidadorSchema = TDono<xmlSchemaValidCtxt, xmlSchemaFreeValidCtxt>;
using TBio = TDono<BIO, BIO_free_all>;
using TX509 = TDono<X509, X509_free>;
using TCrl = TDono<X509_CRL, X509_CRL_free>;
using TRepositorioX509 = TDono<X509_STORE, X509_STORE_free>;
using TContextoX509 = TDono<X509_STORE_CTX, X509_STORE_CTX_free>;
using TChavePublica = TDono<EVP_PKEY, EVP_PKEY_free>;
using TContextoSsl = TDono<SSL_CTX, SSL_CTX_free>;
using TContextoAssinatura = TDono<xmlSecDSigCtx, xmlSecDSigCtxDestroy>;
using TChaveXmlSec = TDono<xmlSecKey, xmlSecKeyDestroy>;

}  // namespace zori::autoridade
