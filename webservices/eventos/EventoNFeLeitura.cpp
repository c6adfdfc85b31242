// Reading a stored event XML back into a batch item.
#include "collection/Leitor.h"
#include "webservices/eventos/EventoNFe.h"
#include "webservices/eventos/RetEventoNFe.h"

namespace zori {

bool TEventoNFe::LerXMLFromString(std::string_view AXML) {
    TRetEventoNFe leitor;
    leitor.XmlRetorno = AXML;
    const bool lido = leitor.LerXml();

    TInfEventoCollectionItem& item = Evento.New();
    item.XML = AXML;

    // The event as read; a zero authority becomes the key's state, and the lists the reader
    // does not read stay empty. Only the first interested party is carried over.
    item.InfEvento = leitor.InfEvento;
    item.InfEvento.SetcOrgao(leitor.InfEvento.cOrgao());
    TDetEvento& detalhe = item.InfEvento.detEvento;
    detalhe.setxCondUso(leitor.InfEvento.detEvento.xCondUso());
    detalhe.itemPedido.Clear();
    detalhe.detPag.Clear();
    detalhe.autXML.Clear();
    if (!leitor.InfEvento.detEvento.autXML.Empty()) detalhe.autXML.New() = leitor.InfEvento.detEvento.autXML[0];

    item.signature = leitor.signature;

    if (!leitor.retEvento.Empty()) {
        item.RetInfEvento = leitor.retEvento[0].RetInfEvento;
        item.RetInfEvento.chNFePend.Clear();
        item.RetInfEvento.NomeArquivo.clear();
    }
    return lido;
}

bool TEventoNFe::LerXML(const std::filesystem::path& CaminhoArquivo) {
    TLeitor arquivo;
    arquivo.CarregarArquivo(CaminhoArquivo.string());
    return LerXMLFromString(arquivo.Arquivo);
}

}  // namespace zori
