#pragma once
// The detail element (detEvento) of each event type the batch writer knows, one writer per
// type behind one routing table. Used by TEventoNFe::GerarXml only.
#include <memory>
#include <string>

#include "webservices/eventos/EventoNFe.h"

namespace zori {

// Alert texts of the event writers.
inline constexpr std::string_view kMsgMaximoOcorrencias =
    "Número de ocorrências maior que o máximo permitido - Máximo ";

// The detEvento element of the event's type, built with the writer's AddNode (alerts go to
// its list); null for a type without a detail writer.
std::unique_ptr<TZORiXmlNode> GerarDetEvento(TEventoNFe& Writer, const TInfEvento& Evento);

// The layout's date-time text of a local moment with the UTC offset of the state UF
// ("2026-12-12T10:00:00-03:00"); empty for no moment.
std::string DataHoraDoEvento(TDateTime Momento, std::string_view UF);

}  // namespace zori
