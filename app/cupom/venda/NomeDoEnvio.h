#pragma once
// The name a kept copy of a send is filed under (CopiasDoCupom.h), and the folder it lies in:
//   <key's digits>-<till's instant>-<digest's hash>-nfe.xml   in the folder of the sale's index
//   <key's digits>-<digest's hash>-nfe.xml                    an earlier version's, in the
//                                                             folder of the row's SEQUENCIAL
// A name is read in place, without a copy of any part: a folder may hold thousands of copies
// of other sales of the same content, and each name the work does not want costs its reading
// and its comparison, nothing more.
#include <filesystem>
#include <string>
#include <string_view>

#include "app/cupom/contexto/AmbienteDoCupom.h"

namespace quiravel {

// What a copy's name says, each part a view into the name: the key's digits, the till's
// instant (TVenda::Emissao; empty in an earlier version's name) and the digest's hash. All
// empty for a name of another form.
struct TNomeDoEnvio {
    std::string_view Chave;
    std::string_view Emissao;
    std::string_view Hash;
};

TNomeDoEnvio LerNomeDoEnvio(std::string_view Nome);

// The name of the copy of a document sent: its key's digits, the till's instant and the hash
// of its digest (HashDoDigest).
std::string NomeDoEnvio(std::string_view Chave, std::string_view Emissao, std::string_view Hash);

// The hash of a digest that a copy's name files.
std::string HashDoDigest(const std::string& Digest);

// Whether a folder of the kept copies is a row's SEQUENCIAL, where an earlier version filed its
// copies, rather than a sale's index (IndiceDaVenda: 16 hex digits).
bool PastaDeLinha(std::string_view Pasta);

// The copy filed as Arquivo, as its name and folder tell it; its document is not read. A copy
// in a row's folder files no till's instant, whatever its name holds.
TEnvioGuardado EnvioDoArquivo(const std::filesystem::path& Arquivo);

}  // namespace quiravel
