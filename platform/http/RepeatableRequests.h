#pragma once
// Which requests the transport may send a second time when a kept connection turns out to
// have been closed by the server after the request went out on it: only those that change
// nothing at the server. That is a reading method (GET, HEAD), or a SOAP request to one of
// the authority's services that only answer: the status of the service, the consultation of
// a document, the query of a batch's receipt and the registry of taxpayers. An
// authorisation, an event, a voiding, or a request the table does not name, is never sent
// twice by the transport: the caller's recovery of a lost answer decides what follows.
#include <string>
#include <string_view>
#include <vector>

namespace zori::http {

// The method and the request's "Name: value" lines; the SOAP action is read from the
// SOAPAction line or from the action parameter of the Content-Type line.
bool PedidoRepetivel(std::string_view Metodo, const std::vector<std::string>& Cabecalhos);

}  // namespace zori::http
