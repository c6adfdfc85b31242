#pragma once
// The copies of a coupon's documents kept beside the program, from which a coupon the
// authority authorised is recorded when its answer or its row write was lost: a copy of
// every document sent (one file per distinct signed document, so a later send never
// replaces an earlier one).
//
// A copy belongs to the coupon row it was sent for: it is kept in a folder named after the
// row's SEQUENCIAL, and only that row's copies are ever matched for it. A document sent for
// one sale is so never recorded on the row of another sale that came to hold the same
// number or key.
#include <string>
#include <vector>

#include "collection/NotaFiscal.h"
#include "component/ZORiNFe.h"
#include "model/ChaveAcesso.h"

namespace quiravel {

// Keeps the signed document as it goes to the authority for the row Sequencial: written
// whole under its name and flushed to the disk, or EAtomicFileError raised, and then the
// document must not be sent. A document whose Id is no key raises EChaveAcessoInvalida and
// is not kept either.
void GuardarEnviado(zori::TZORiNFe& NFCE, int Sequencial, zori::NotaFiscal& Nota);

// Forgets the row's copies sent under a key whose authorisation is recorded.
void DescartarEnviados(zori::TZORiNFe& NFCE, int Sequencial, const zori::TChaveAcesso& Chave);

// The document the row sent under the key whose digest is this one (the protocol's digVal),
// or empty.
std::string EnviadoComDigest(zori::TZORiNFe& NFCE, int Sequencial, const zori::TChaveAcesso& Chave,
                             const std::string& Digest);

// The keys the row's kept copies were sent under, each once, in order. A file whose name
// does not begin with a key's 44 digits is no copy.
std::vector<zori::TChaveAcesso> ChavesEnviadas(zori::TZORiNFe& NFCE, int Sequencial);

}  // namespace quiravel
