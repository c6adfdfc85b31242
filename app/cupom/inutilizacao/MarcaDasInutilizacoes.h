#pragma once
// Which saved voidings (InutilizacoesGuardadas.h) may still lack their record, so that the
// cycle's start reads those alone and never the store's whole history of voidings. A mark kept
// beside the program, one per issuer and environment, in the folder of the exchanges' files:
//   INUTILIZACOES_REGISTRADAS/<CNPJ>-<tpAmb>.txt
// It holds:
//  - each folder of the voiding folder whose every accepted voiding of one of the issuer's
//    numbers in the environment had its record, with what the search can check of it again:
//    the folder's status then (its modification time, its change time and its file number),
//    and how many of the issuer's saved voidings it held with a digest of their names. The
//    system sets both times at every change of a folder's entries, and no program can set the
//    change time back (a copy put back with its times kept, `cp -a`, sets the modification time
//    alone): a folder whose status is still the marked one gained nothing since, and is not
//    even listed. Any other is listed, and read again (its voidings looked up in the store)
//    unless its modification time and its voidings' names are still the marked ones: the
//    component adds a file by renaming it into its folder, which changes the first, and a
//    folder put back from a copy with its times kept shows by their names the voidings saved
//    after the copy. A folder changed in the last seconds is not marked, so that no change
//    shares its time;
//  - the newest voiding record the marked folders rely on, known by the fields every voiding
//    record fills (a till's record may leave its key NULL): when it is gone (the store's
//    database was restored from an older copy), the mark counts for nothing and every folder
//    is read again;
//  - the entries that could not be read, so that each is told to the log once, not at every
//    cycle. A folder holding one is never marked.
// A mark that is missing, of the earlier form or cannot be read whole (TextoDaMarca.h) counts
// for nothing: every folder is read.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/cupom/inutilizacao/InutilizacoesGuardadas.h"
#include "component/ZORiNFe.h"

namespace quiravel {

// A voiding record of the store, as the mark knows it again: its SEQUENCIAL and its range.
struct TRegistroDeReferencia {
    int Sequencial = 0;
    int Modelo = 0;
    int Serie = 0;
    int NumeroInicial = 0;
    int NumeroFinal = 0;

    bool operator==(const TRegistroDeReferencia&) const = default;
};

// A folder's status as the file system keeps it, in nanoseconds since the epoch.
struct TEstadoDaPasta {
    std::int64_t Modificacao = 0;
    std::int64_t Mudanca = 0;
    std::uint64_t Inode = 0;

    bool operator==(const TEstadoDaPasta&) const = default;
};

// A marked folder as the search found it.
struct TPastaAssentada {
    TEstadoDaPasta Estado;
    // A folder with folders in it is listed at every search, to reach them.
    bool ComSubpastas = false;
    // The issuer's saved voidings of one number it held: how many, and the digest of their
    // names.
    std::size_t Inutilizacoes = 0;
    std::string DigestoDosNomes;

    bool operator==(const TPastaAssentada&) const = default;
};

struct TMarcaDasInutilizacoes {
    std::optional<TRegistroDeReferencia> Registro;
    // By the folder's path relative to the voiding folder ("." for the folder itself).
    std::map<std::string, TPastaAssentada> Pastas;
    std::set<std::filesystem::path> Ilegiveis;

    // Keeps the newer of the two records as the one the mark relies on.
    void ConfiarEm(const TRegistroDeReferencia& Registro);
    bool operator==(const TMarcaDasInutilizacoes&) const = default;
};

// The mark kept; an empty one when there is none, or it is of the earlier form, or it cannot be
// read whole, which is told to Aviso.
TMarcaDasInutilizacoes LerMarcaDasInutilizacoes(zori::TZORiNFe& NFCE, const std::string& CNPJ,
                                                zori::TpcnTipoAmbiente Ambiente, const TAvisoDeLeitura& Aviso);
// Written whole, or EAtomicFileError raised and the old mark kept; nothing is written when the
// mark kept is this one.
void GravarMarcaDasInutilizacoes(zori::TZORiNFe& NFCE, const std::string& CNPJ, zori::TpcnTipoAmbiente Ambiente,
                                 const TMarcaDasInutilizacoes& Marca);

// A saved voiding whose name names one of the issuer's numbers, in a folder not marked.
struct TInutilizacaoTalvezSemRegistro {
    std::filesystem::path Arquivo;
    TNomeDaInutilizacao Nome;
    // The key of its folder in the mark.
    std::string Pasta;
};

struct TBuscaDeInutilizacoes {
    std::vector<TInutilizacaoTalvezSemRegistro> Talvez;
    // The mark once every one of them has its record (or is shown to need none): every folder
    // read in full, and every marked folder unchanged, with the old mark's record.
    TMarcaDasInutilizacoes Marca;

    // The file could not be read: its folder is read again at the next search, and the file is
    // told to the log (Aviso) unless Anterior already held it.
    void Ilegivel(const TInutilizacaoTalvezSemRegistro& Inutilizacao, const std::string& Motivo,
                  const TMarcaDasInutilizacoes& Anterior, const TAvisoDeLeitura& Aviso);
};

// Walks the voiding folder past the folders Anterior marks and still unchanged, by name only:
// the files found are not opened. An entry that cannot be read is told to Aviso, unless
// Anterior already held it, and left out.
TBuscaDeInutilizacoes InutilizacoesTalvezSemRegistro(zori::TZORiNFe& NFCE, const TMarcaDasInutilizacoes& Anterior,
                                                     const std::string& CNPJ, const TAvisoDeLeitura& Aviso);

}  // namespace quiravel
