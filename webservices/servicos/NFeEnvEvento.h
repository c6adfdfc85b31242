#pragma once
// TNFeEnvEvento: files an event batch with the tax authority (the event reception service)
// in one exchange, and stores each event's answer back into the batch.
//
// One Executar:
//   - routes the batch by the type of its first event (the key's state, or SVC-AN / SVC-RS
//     in those emission forms; the national environment "AN" for the manifestations, EPEC
//     and the delivery and reconciliation events; "SVRS" for the failed deliveries);
//   - writes the request from a copy of the batch, signs every event on its own, validates
//     the whole message against the service's schema and each event's detail against the
//     schema of its own type, and sends nothing when any of that fails;
//   - after a processed batch (128) pairs every event of the batch with its answer (same
//     key, type and sequence; by key alone when the answer does not carry them) and, for a
//     registered event (135, 136, 155), builds the processed event procEventoNFe (the event
//     as sent, its signature and the answer), keeps it as the answer's XML and, when
//     Arquivos.Salvar is on, saves it as the event id's digits + "-procEventoNFe.xml".
//
//   TNFeEnvEvento servico(nfe, lote);     // lote: the component's event batch
//   servico.idLote = 1;
//   if (servico.Executar()) ... lote.Evento[0].RetInfEvento.cStat, .XML ...
//
// Both the component and the batch must outlive the service.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "webservices/eventos/EventoNFe.h"
#include "webservices/eventos/RetEventoNFe.h"
#include "webservices/servicos/NFeWebService.h"

namespace zori {

class TNFeEnvEvento : public TNFeWebService {
public:
    TNFeEnvEvento(TZORiNFe& AOwner, TEventoNFe& AEvento);

    // The batch number, set by the caller; also the prefix of the saved exchange files.
    std::int64_t idLote = 0;

    // The batch reply of the last exchange.
    int cStat() const { return FcStat; }
    const std::string& xMotivo() const { return FxMotivo; }
    // The configured environment before an exchange; the reply's after it.
    TpcnTipoAmbiente TpAmb() const { return FTpAmb; }
    // The whole reply as read, with every answer it holds; a new one at every exchange.
    const TRetEventoNFe& EventoRetorno() const { return *FEventoRetorno; }

    // The folder for saved events of the batch's first event type, for that issuer.
    std::string GerarPathEvento(std::string_view CNPJ = {}, std::string_view IE = {}) const;

    void Clear() override;

protected:
    void DefinirServicoEAction() override;
    void DefinirURL() override;
    // Raises EZORiNFeException, before anything is sent, for "Falha na validação da
    // Mensagem do Evento: " + the validator's complaint (or "Schema do Evento não foi
    // definido" for an event type without a schema) and "Falha na validação dos dados do
    // Evento: " + the complaint about an event's detail.
    void DefinirDadosMsg() override;
    void DefinirDadosIntegrador() override;
    // True for a processed batch (128); otherwise Msg is the reply's xMotivo and no event
    // of the batch gets an answer.
    bool TratarResposta() override;
    std::string GerarMsgLog() override;
    // The batch number.
    std::string GerarPrefixoArquivo() override;

private:
    void CopiarEventos(TEventoNFe& Copia) const;
    std::string AssinarEventos(const std::string& XmlEnvio);
    void ValidarDetalhes(const std::string& XmlEnvio);
    void ArmazenarResposta(std::size_t Posicao, TInfEventoCollectionItem& Item, TRetInfEvento& Resposta,
                           std::size_t PosicaoResposta, const std::string& Retorno);

    TEventoNFe& FEvento;
    int FcStat = 0;
    std::string FxMotivo;
    TpcnTipoAmbiente FTpAmb = TpcnTipoAmbiente::taProducao;
    std::string FCNPJ;
    std::string FIE;
    std::unique_ptr<TRetEventoNFe> FEventoRetorno;
};

}  // namespace zori
