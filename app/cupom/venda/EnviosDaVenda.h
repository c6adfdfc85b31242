#pragma once
// The row's sale and the copies kept of its sends, as the work may use them: a copy counts
// only when the document inside it is this sale's (VendaDoCupom.h), whatever its file's name
// or folder says. A copy an earlier version filed under the row's SEQUENCIAL that holds
// another sale (the store's database was restored, the till reused the SEQUENCIAL, or a user
// of the till's group put a file there) belongs to no row: it is logged once, with its key
// and protocol, and moved out of every search. The copies come from the coupon's own list
// (EnviosDoCupom.h); a copy whose name shows it is another sale's (another key, another till's
// instant) is never opened.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/cupom/contexto/AmbienteDoCupom.h"
#include "app/cupom/venda/EnviosDoCupom.h"
#include "app/cupom/venda/VendaDoCupom.h"

namespace quiravel {

class IAutoridadeNFCe;

// A copy of a send of the sale: the file, and the sale its document holds with the till's
// instant (the one filed with it; for an earlier version's copy, the document's own).
struct TEnvioDaVenda {
    TEnvioGuardado Guardado;
    TVenda Venda;
};

// A row's sale from its document (XMLNFE), with the till's emission instant: the instant a copy
// of that very document files (the document is one the monitor signed and sent: a
// renumbering, an authorisation), or the one kept when the authorisation of its key was
// recorded; else the document's own, unless the document is the monitor's and the store dates
// each send (SP and CE: EnvioComDataAtual), when the till's instant is not known (empty).
// Nothing when XMLNFE holds no document. Envios: the reader of the copies of the work of the
// row's coupon, which keeps what it listed for the work that follows.
std::optional<TVenda> VendaDaLinha(TEnviosDoCupom& Envios, std::string_view XMLNFE, bool LojaRedataEnvios);
// The same for another row's sale, from its document and the copies of its sends (listed by the
// same reader: a folder this work listed already is not listed again).
std::optional<TVenda> VendaDoOutroCupom(TEnviosDoCupom& Envios, const TOutroCupom& Outro, bool LojaRedataEnvios);

// The copies of the sale's sends.
std::vector<TEnvioDaVenda> EnviosDaVenda(TEnviosDoCupom& Envios, const TVenda& Venda);

// The document of the sale sent under the key with that digest (the protocol's digVal), or
// empty.
std::string EnviadoComDigest(TEnviosDoCupom& Envios, const TVenda& Venda, const zori::TChaveAcesso& Chave,
                             const std::string& Digest);

// The keys the sale's copies were sent under (each document's own key), each once, in order.
std::vector<zori::TChaveAcesso> ChavesEnviadas(TEnviosDoCupom& Envios, const TVenda& Venda);

// Forgets the sale's copies sent under a key whose authorisation is recorded, and keeps the
// till's instant under the key. A failure to keep it is logged: the authorisation stands.
void DescartarEnviados(TEnviosDoCupom& Envios, const TVenda& Venda, const zori::TChaveAcesso& Chave);

// The copies filed under the row's SEQUENCIAL that are not the sale's: each is logged with its
// key and, when the authority holds that key, its protocol (one consultation), once it was
// moved out of every search. Acts on none of them. A consultation that cannot reach the
// authority raises, and the copy stays for the next cycle. A copy that cannot be moved stays
// where it is, out of the sale's work: the log says so once, and no later coupon's work asks
// about it again while the monitor runs.
void AfastarEnviosDeOutrasVendas(TEnviosDoCupom& Envios, IAutoridadeNFCe& Autoridade,
                                 const std::optional<TVenda>& Venda);

}  // namespace quiravel
