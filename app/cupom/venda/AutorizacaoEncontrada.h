#pragma once
// An authorisation of one of this coupon's own documents that the authority holds and the
// row does not (its answer or its row write was lost, or it went under a key of the
// monitor's own): recognised by the protocol's digest, never by the key alone, and written
// into the row with the very document the protocol authorised.
#include <optional>
#include <string>
#include <string_view>

#include "app/cupom/contexto/ContextoCupom.h"

namespace quiravel {

// The key, its protocol and the processed document whose own digest is the protocol's (the
// collection's document by then), with the number that document carries.
struct TAutorizacaoEncontrada {
    zori::TChaveAcesso Chave;
    std::string Protocolo;
    std::string XML;
    int Numero = 0;
};

// The log line of a consultation of Chave whose answer settles nothing yet (the authority's
// transient faults): the key, the code and the reason.
std::string TextoSemRespostaConclusiva(std::string_view Chave, const TRespostaConsulta& Consulta);

// The document of this sale the consultation of Chave (Consulta) shows authorised: the
// collection's own when its digest is the protocol's, else a kept send of this sale (by the
// document inside it) with that digest, given its protocol from this same answer (it is then
// the collection's document); the key is never asked about twice. A processed copy saved
// under the key is not looked at: it may be another sale's that holds the same number.
// Nothing when none is this sale's, and the collection is left as it was: a document is never
// stored with a protocol whose digest is not its own. The collection may be empty.
std::optional<TAutorizacaoEncontrada> DocumentoDoProtocolo(TContextoCupom& C, const zori::TChaveAcesso& Chave,
                                                           const TRespostaConsulta& Consulta);

// Settles the row with the authorisation found: the processed document (the collection's) is
// saved beside the program under its default name first, as any processed document, then
// written into the row with the number it carries when that is not the row's (a renumbering
// whose answer was lost), and the copies kept of the key's sends are forgotten. Returns the
// status written (see IAmbienteDoCupom::GravarAutorizacao). A row gone meanwhile gets nothing:
// the log keeps the key and protocol of the authorised sale that no row holds, and the result
// is empty. The write's failures reach the caller.
std::optional<std::string> GravarAutorizacaoEncontrada(TContextoCupom& C, const TAutorizacaoEncontrada& Encontrada);

}  // namespace quiravel
