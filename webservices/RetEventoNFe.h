#pragma once
// TRetEventoNFe: reads the three XML forms an event takes into the event model:
//   - the authority's reply to an event batch (retEnvEvento): the batch's result and one
//     answer (retEvento) per event;
//   - a processed event (procEventoNFe): the event as sent (InfEvento) and its answer;
//   - an event request (envEvento): its first event (InfEvento), and its answers if any.
// The event service reads its replies with it, the protocol query the events its reply
// carries, and the event batch a stored event it reads back.
//
//   TRetEventoNFe leitor;
//   leitor.XmlRetorno = texto;
//   if (leitor.LerXml()) ... leitor.cStat, leitor.retEvento[0].RetInfEvento.nProt ...
//
// Elements are found by local name, whatever their prefix. What is absent reads as empty
// text or zero; enumerated codes read through the model's conversions, an unknown code
// giving the first member (teNaoMapeado for an event type).
#include <cstdint>
#include <string>

#include "model/Signature.h"
#include "platform/ObjectList.h"
#include "webservices/InfEvento.h"

namespace zori {

class TZORiXmlNode;

struct TRetInfEventoCollectionItem {
    TRetInfEvento RetInfEvento;
};
using TRetInfEventoCollection = TZORiObjectList<TRetInfEventoCollectionItem>;

class TRetEventoNFe {
public:
    // The text to read, set by the caller.
    std::string XmlRetorno;

    // Batch part (retEnvEvento; versao also of procEventoNFe and envEvento).
    std::int64_t idLote = 0;
    std::string versao;  // the root's versao attribute
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    std::string verAplic;
    int cStat = 0;
    int cOrgao = 0;
    std::string xMotivo;
    // One item per answered event, in the order of the text. Each answer's XML is its own
    // infEvento element with its tags; its chNFePend lists the pending keys it names.
    TRetInfEventoCollection retEvento;
    // The event of a procEventoNFe or of an envEvento (the first one). The detail reads
    // descEvento, xCorrecao, xCondUso (through the setter, so never empty), nProt, xJust,
    // the author's fields, the EPEC fields with dest, the delivery and failed-delivery
    // fields, nProtEvento, tpAutorizacao and the first autXML; not chNFeRef,
    // idPedidoCancelado, itemPedido, UF, detPag nor the detail's versao.
    TInfEvento InfEvento;
    // A Signature element directly under the root, without prefix (a procEventoNFe keeps
    // its signature inside "evento", so it leaves this empty).
    TSignature signature;
    // Kept for the caller; the reader never fills it.
    std::string XML;

    // Reads XmlRetorno into the fields above (which start from whatever they held, so read
    // each text with a new reader). False for an empty text, a text that is no XML, or a
    // procEventoNFe or envEvento without an "evento" element; what was read before the
    // failure stays. A text whose root is none of the three forms reads nothing and gives
    // true. Erro holds the reason when the text is empty or cannot be read.
    bool LerXml();
    const std::string& Erro() const { return FErro; }

private:
    std::string FErro;
    void LerLote(const TZORiXmlNode& Raiz);
    void LerEvento(const TZORiXmlNode& InfEventoNode);
};

}  // namespace zori
