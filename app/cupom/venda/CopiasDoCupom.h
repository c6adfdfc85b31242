#pragma once
// The copies of a coupon's documents kept beside the program, from which a sale the authority
// authorised is recorded when its answer or its row write was lost: a copy of every document
// sent (one file per distinct signed document, so a later send never replaces an earlier one).
//
// A copy belongs to the sale it was sent for, never to a row number or a file name: the
// copies of one sale are filed together under the sale's index (IndiceDaVenda), each named
// after its key, the till's emission instant (the one part of the sale a send in SP and CE
// does not carry) and its digest:
//   ENVIADOS/<index>/<key's digits>-<till's instant>-<digest's hash>-nfe.xml
// Copies that an earlier version filed under the row's SEQUENCIAL are still found there:
//   ENVIADOS/<SEQUENCIAL>/<key's digits>-<digest's hash>-nfe.xml
// (NomeDoEnvio.h reads and writes these names.)
// Whose sale a copy is, is decided by the document inside it (VendaDoCupom.h); these
// functions only file and find. A copy that belongs to no row is moved to ENVIADOS/SEM_CUPOM,
// where it is kept and no search looks. A folder of ENVIADOS is removed when its last copy
// goes, so the folder of a sale's index lasts only while the sale has copies. A folder is
// listed by name, and only the files a caller asks for are opened (a coupon's work lists each
// folder once: EnviosDoCupom.h); an entry that cannot be read is left out with one line to the
// log (the Aviso of InutilizacoesGuardadas.h), and the rest is listed. Once a sale's
// authorisation is recorded its copies are forgotten, and only its till's instant is kept,
// under its key:
//   VENDAS_AUTORIZADAS/<the key's YYMM>/<key's digits>
// for the current month of keys and the two before it (a sale the till writes again is
// written within weeks); older months are removed as a new one begins. A number whose voiding
// was refused 241 is kept as the moment this monitor learnt it, on the authority's clock:
//   NUMEROS_USADOS/<CNPJ>-<model>-<series>-<number>-<tpAmb>.txt
// All of these lie in the folder of the exchanges' files (NFCE_OUTROS).
#include <string>
#include <vector>

#include "app/cupom/contexto/AmbienteDoCupom.h"
#include "app/cupom/inutilizacao/InutilizacoesGuardadas.h"
#include "collection/NotaFiscal.h"
#include "component/ZORiNFe.h"
#include "model/ChaveAcesso.h"

namespace quiravel {

// A copy just kept of a send. Existia: the same document was kept already (an earlier send of
// it), so the file is not this send's alone.
struct TEnvioMantido {
    TEnvioGuardado Envio;
    bool Existia = false;
};

// Keeps the signed document as it goes to the authority as a send of the sale Venda (whose
// Emissao is the till's instant): written whole under its name and flushed to the disk, or
// EAtomicFileError raised, and then the document must not be sent. A document whose Id is
// no key raises EChaveAcessoInvalida and is not kept either.
TEnvioMantido GuardarEnviado(zori::TZORiNFe& NFCE, const TVenda& Venda, zori::NotaFiscal& Nota);

// The folders of ENVIADOS that hold copies (a sale's index, or a row's SEQUENCIAL), by name;
// SEM_CUPOM is none of them.
std::vector<std::string> PastasDosEnvios(zori::TZORiNFe& NFCE, const TAvisoDeLeitura& Aviso);
// The names of the copies filed in one of them; their documents are not read (LerEnvioGuardado).
TPastaDeEnvios EnviosDaPasta(zori::TZORiNFe& NFCE, const std::string& Pasta, const TAvisoDeLeitura& Aviso);
// Reads the copy's document into Envio.XML; false when the file is gone. Throws
// zori::EFileReadError when it is there and cannot be read.
bool LerEnvioGuardado(TEnvioGuardado& Envio);

// Removes the copy, and its folder when nothing else is left in it.
void DescartarEnvio(const TEnvioGuardado& Envio);

// Moves the copy to ENVIADOS/SEM_CUPOM (a name taken there gets a suffix), and removes its
// folder when nothing else is left in it. Raises EAtomicFileError, moving nothing, when it
// cannot be moved (SEM_CUPOM cannot be made, or is no folder this user may write).
void AfastarEnvio(zori::TZORiNFe& NFCE, const TEnvioGuardado& Envio);

// Removes the folders of ENVIADOS that hold nothing (an earlier version left one behind for
// every sale whose copies it forgot).
void RemoverPastasVaziasDosEnvios(const std::filesystem::path& PastaDosOutros);

std::optional<std::string> EmissaoAutorizada(zori::TZORiNFe& NFCE, const zori::TChaveAcesso& Chave);
// Written whole; raises EAtomicFileError when it cannot be.
void GuardarEmissaoAutorizada(zori::TZORiNFe& NFCE, const zori::TChaveAcesso& Chave, const std::string& Emissao);

// The moment this monitor learnt that the number is used (its voiding refused 241), as kept
// beside the program, or nothing.
std::optional<TNumeroUsado> NumeroUsadoDesde(zori::TZORiNFe& NFCE, const TNumeroDaSerie& Numero);
// Keeps that moment (the authority's instant), written whole and marked as the authority's: an
// earlier version wrote the moment alone, which TNumeroUsado reads as of an unknown clock.
void GuardarNumeroUsado(zori::TZORiNFe& NFCE, const TNumeroDaSerie& Numero, zori::TDateTime Desde);

}  // namespace quiravel
