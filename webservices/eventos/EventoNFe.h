#pragma once
// TEventoNFe: the event batch, the events that go to the authority together in one
// envEvento request, and the writer of that request. It fixes the request format of every
// event type: elements, order, lengths, the identifier of each event and the checks that
// become alerts.
//
// Filling a batch: Evento.Clear(), set idLote, then per event Evento.New() and fill its
// InfEvento (InfEvento.h). The event service copies the batch into a fresh one for each
// send, sets Versao and calls GerarXml; the readers (LerXMLFromString, LerXML, LerFromIni)
// fill a batch from a stored event or an INI text.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "model/Signature.h"
#include "platform/Exception.h"
#include "platform/ObjectList.h"
#include "webservices/eventos/InfEvento.h"
#include "webservices/xml/ZORiXmlWriter.h"

namespace zori {

// Raised by ObterNomeArquivo for an event type without a file name.
class EventoException : public EZORiException {
public:
    using EZORiException::EZORiException;
};

struct TInfEventoCollectionItem {
    TInfEvento InfEvento;
    // A signature already made for this event: only for an event read from a signed XML.
    // The writer writes it back when its URI is not empty.
    TSignature signature;
    // The authority's answer, filled by the event service or the readers.
    TRetInfEvento RetInfEvento;
    // The XML text the event was read from.
    std::string XML;
};
using TInfEventoCollection = TZORiObjectList<TInfEventoCollectionItem>;

class TEventoNFe : public TZORiXmlWriter {
public:
    TEventoNFe();

    std::int64_t idLote = 0;
    // The events, in sending order.
    TInfEventoCollection Evento;
    // Written in every "versao" attribute and in "verEvento"; empty until the caller sets it.
    std::string Versao;

    // The request of the last GerarXml, on one line, without declaration.
    const std::string& XmlEnvio() const { return FXmlEnvio; }

    // Builds the envEvento request of the whole batch into Document and XmlEnvio, and
    // stores each event's identifier ("ID" + type code + the key's digits + the sequence
    // with at least two digits) into the batch. Always true: every problem (a missing or
    // badly sized value, an invalid key, CNPJ or CPF, a short identifier, more than 20
    // events) is an alert in ListaDeAlertas, and everything is written all the same. A type
    // without a detail writer gets no detEvento. Writing an interested-party event turns
    // the option RetirarAcentos off for the rest of this writer's life (its fixed text
    // carries accents).
    bool GerarXml() override;

    using TZORiXmlWriter::ObterNomeArquivo;
    // A file name for the batch by event type: idLote + "-cce.xml", "-can-eve.xml" or
    // "-man-des.xml", or the first event's key + "-ped-epec.xml", "-ped-prorr.xml",
    // "-can-prorr.xml", "-comp-entr.xml", "-can-entr.xml" or "-ator-inter.xml". Any other
    // type raises EventoException "Obter nome do arquivo de Evento não Implementado!".
    std::string ObterNomeArquivo(TpcnTpEvento tpEvento) const;

    // Appends one event read from a stored event XML (procEventoNFe, envEvento or
    // retEnvEvento) and returns whether the text could be read. The item is appended even
    // when it could not (then it holds what was read, nothing for an empty text); its XML
    // is the text given, and its answer the text's first answer when it has one.
    bool LerXMLFromString(std::string_view AXML);
    // The same from a file; a file that cannot be read raises EZORiException.
    bool LerXML(const std::filesystem::path& CaminhoArquivo);
    // Empties the batch and fills it from an INI text, or from the INI file of that name
    // (sections EVENTO001, EVENTO002, ... up to the first without a chNFe; see
    // EventoNFeIni.cpp for the keys). With CCe every event is a correction letter. True;
    // raises only for an INI it cannot read.
    bool LerFromIni(std::string_view AIniString, bool CCe = false);

private:
    void GerarEvento(TZORiXmlNode& Raiz, TInfEventoCollectionItem& Item);
    std::unique_ptr<TZORiXmlNode> GerarInfEvento(const TInfEvento& Evento);
    void GerarAutor(TZORiXmlNode& InfEvento, const TInfEvento& Evento);

    std::string FXmlEnvio;
};

// "ID" + the type's code + the digits of the key + the sequence with at least two digits.
std::string IdDoEvento(const TInfEvento& Evento);

}  // namespace zori
