#pragma once
// What the users of the XML Security Library share: its start (once per process, stopped
// when the process ends), owners for its handles, its last error as text, the limits put on
// what a signature may make it do, the declaration of identifier attributes as XML IDs and
// an xmlsec key over an OpenSSL key.
#include "platform/LibraryHandle.h"

#include <libxml/tree.h>
#include <xmlsec/keys.h>
#include <xmlsec/keysmngr.h>
#include <xmlsec/xmldsig.h>

#include <string>
#include <string_view>

typedef struct evp_pkey_st EVP_PKEY;

namespace zori::xml {

// Starts xmlsec with the crypto engine named ("openssl"; "mscrypto" is the only other name
// and this platform does not have it). Does nothing once started, whatever engine is asked
// for. For the whole process it puts TransformC14NInclusiva (TransformC14N.h) in the place
// of the library's inclusive canonical-form transform, or keeps the library's own when it
// cannot. Raises EZORiDFeException "Falha ao inicializar Biblioteca XMLSec.", "Essa versão
// da Biblioteca XMLSec não é compatível com o ZORi.", "Falha ao carregar biblioteca de
// Criptografia do XMLSec [engine]" or "Falha ao inicializar a Biblioteca de Criptografia do
// XMLSec [engine]".
void IniciarXmlSec(std::string_view Motor);
// Stops xmlsec when it was started (also registered to run when the process ends).
void EncerrarXmlSec();

using TDSigCtx = TLibraryHandle<xmlSecDSigCtx, xmlSecDSigCtxDestroy>;
using TKeysMngr = TLibraryHandle<xmlSecKeysMngr, xmlSecKeysMngrDestroy>;
using TXmlSecKey = TLibraryHandle<xmlSecKey, xmlSecKeyDestroy>;

// The first error xmlsec reported on this thread since LimparErroXmlSec (its root cause),
// or empty.
std::string UltimoErroXmlSec();
void LimparErroXmlSec();

// Only references to the document itself, and only the transforms the fiscal documents use
// (enveloped signature, the canonical forms, RSA with SHA-1/256/512): a signature carried by
// a text never makes xmlsec read a file, reach the network or run XSLT, XPath or XPointer
// the text brings. False when xmlsec refuses a list.
bool RestringirReferencias(xmlSecDSigCtx* Ctx);

// Declares the attribute IdAttr of the elements named infElement (of every element carrying
// it when infElement is empty) as an XML ID, so a reference "#" + value resolves.
void RegistrarIds(xmlDoc* Doc, std::string_view infElement, const std::string& IdAttr);

// An xmlsec key over an OpenSSL key (private or public): a new reference to the same key, so
// nothing is decrypted or copied. Empty when xmlsec does not take it.
TXmlSecKey ChaveXmlSec(EVP_PKEY* Chave);

}  // namespace zori::xml
