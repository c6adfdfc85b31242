#pragma once
// The protocol elements the authority hands back for a document, shared by the services
// that answer with them (authorisation, receipt, consultation, distribution).
#include "tests/authority/server/estado/Estado.h"

#include <string>

namespace zori::autoridade {

// The authorisation protocol of an authorised document; cStat and xMotivo replace the
// document's own when given (a consultation answered with another code).
std::string ProtNFe(const TNotaAutorizada& nota, int cStat = 0, const std::string& xMotivo = {});
// The protocol of a document refused: no number, no digest.
std::string ProtNFeRecusado(const std::string& chave, int tpAmb, int cUF, TInstante agora, int cStat,
                            const std::string& xMotivo);
// The authorised document with its protocol.
std::string NfeProc(const TNotaAutorizada& nota);

}  // namespace zori::autoridade
