#pragma once
// The copies of a coupon's documents kept beside the program, from which a coupon the
// authority authorised is recorded when its answer or its row write was lost: a copy of
// every document sent (one file per distinct signed document, so a later send never
// replaces an earlier one).
#include <string>

#include "collection/NotaFiscal.h"
#include "component/ZORiNFe.h"

namespace quiravel {

// Keeps the signed document as it goes to the authority: written whole under its name and
// flushed to the disk, or EAtomicFileError raised, and then the document must not be sent.
void GuardarEnviado(zori::TZORiNFe& NFCE, zori::NotaFiscal& Nota);

// Forgets the copies sent of a key whose authorisation is recorded.
void DescartarEnviados(zori::TZORiNFe& NFCE, const std::string& Chave);

// The document of the key sent earlier whose digest is this one (the protocol's digVal), or
// empty.
std::string EnviadoComDigest(zori::TZORiNFe& NFCE, const std::string& Chave, const std::string& Digest);

}  // namespace quiravel
