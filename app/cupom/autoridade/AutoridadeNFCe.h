#pragma once
// The exchanges of the coupon work with the tax authority, as the work reads them: a send of
// the coupon's document, the consultation of a key, a cancellation event and the voiding of
// a number. The component does the work (AutoridadeComponente.h); the coupon work sees only
// the outcome of each exchange, so each of its rules is written over these results.
#include <optional>
#include <string>

#include "app/cupom/consulta/PedidoCancelamento.h"
#include "app/cupom/contexto/AmbienteDoCupom.h"
#include "app/cupom/decisoes/DecisoesCupom.h"
#include "app/cupom/venda/VendaDoCupom.h"
#include "platform/DateTime.h"

namespace quiravel {

// The send of document 0 of the component's collection, synchronous, as a batch of one.
struct TRespostaEnvio {
    // The send raised; Mensagem is the failure's text.
    bool Falhou = false;
    std::string Mensagem;
    // The authority authorised the document, but something local failed after its answer
    // came (its reply could not be saved, say): the send counts as the authorisation it is,
    // and this is the local failure's text, for the log.
    std::string FalhaAposResposta;
    // The batch service's result code (the document protocol's when there was one), its
    // reason and receipt, as the service holds them after the send: 0 when no answer came.
    int cStat = 0;
    std::string xMotivo;
    std::string Recibo;
    // The answer's own instant (the reply's dhRecbto): the authority's clock when it received the
    // document; empty when no answer gave one.
    zori::TDateTime HoraDaResposta;
    // The copy kept of the document sent (CopiasDoCupom.h), with the document; nothing when
    // none was kept, or when it was removed again because no byte of the request went out.
    std::optional<TEnvioGuardado> Guardado;
    // What the coupon work makes of this answer, read once from it where the work sends
    // (TContextoCupom::Enviar): the exchanges with the authority leave it as it is.
    TDestinoDoEnvio Destino;
};

// The answer to one cancellation event.
struct TRespostaEvento {
    int cStat = 0;
    std::string xMotivo;
    // The event's protocol, when the authority registered it.
    std::string nProt;
    // The processed event (the signed event and its answer) for 135, 136 and 155; its Id
    // and key as read back from it.
    std::string XML;
    std::string Id;
    std::string chNFe;
    // The answer's own instant (its dhRegEvento): the authority's clock when it took the event;
    // empty when the answer gave none.
    zori::TDateTime HoraDaResposta;
};

// The consultation of one key.
struct TRespostaConsulta {
    // The situation code of the reply (101 for a cancelled document) and its reason.
    int cStat = 0;
    std::string xMotivo;
    // The document's protocol in the reply (cStat 0 without one).
    int cStatProtocolo = 0;
    std::string nProt;
    std::string chNFe;
    // The digest of the document the protocol authorised, the moment of the authorisation,
    // and the protocol element itself (with the reply's version): a kept document of the key
    // is given its processed form from this one answer (IAutoridadeNFCe::AnexarProtocolo).
    std::string digVal;
    zori::TDateTime dhRecbto;
    std::string protNFe;
    std::string versao;
    // The answer's own instant (the reply's dhRecbto): the authority's clock when it answered,
    // against which a window is measured; empty when the reply gave none.
    zori::TDateTime HoraDaResposta;
    // Set when the reply authorises or denies the key but the collection's document is not the
    // one the authority holds (an earlier send of it, dated otherwise, was authorised or
    // denied): its processed form could not be made, and this is why.
    std::string DocumentoDiferente;
    // The cancellation the reply shows for the key: its first event of type 110111 or
    // 110112 answered 135, 151 or 155, as a processed event (procEventoNFe) with its Id and
    // key, and that answer's code. Empty XML when the reply carries none.
    TRespostaEvento Cancelamento;
};

struct TPedidoInutilizacao {
    std::string CNPJ;
    std::string Justificativa;
    int Ano = 0;
    int Modelo = 0;
    int Serie = 0;
    int Numero = 0;  // first and last number of the range
};

// The answer to a voiding. A failed call is not raised: its message is kept, and the
// result fields are those of this call only (empty when it ended before an answer).
struct TRespostaInutilizacao {
    std::string MensagemErro;
    int cStat = 0;
    std::string xMotivo;
    std::string ID;
    std::string Protocolo;  // the voiding's protocol, for 102
    std::string XML;        // the processed voiding, for 102 and 563
    // The answer's own instant (dhRecbto): the authority's clock when it answered; empty when
    // no answer gave one.
    zori::TDateTime HoraDaResposta;
};

class IAutoridadeNFCe {
public:
    virtual ~IAutoridadeNFCe() = default;
    // Keeps the collection's document 0 as a send of the sale Venda (the coupon row
    // Sequencial's), then sends it with its number as the batch number (nothing goes when it
    // cannot be kept). When the transport reports that no byte of the request was written (a
    // refused connection, a failed name look-up or handshake), the copy is removed again,
    // unless an earlier send of the same document had kept it. Never raises: a failure comes
    // back in the answer. On an authorisation the document holds its protocol and its
    // XMLOriginal is the processed document.
    virtual TRespostaEnvio Enviar(int Sequencial, const TVenda& Venda) = 0;
    // Asks for the situation of a key. A document of the collection with that key gets the
    // protocol and becomes the processed document when the reply authorises or denies it (else
    // see DocumentoDiferente). Raises the component's exception for a key that is not valid and
    // when the authority cannot be reached or its reply cannot be read.
    virtual TRespostaConsulta Consultar(const std::string& Chave) = 0;
    // No exchange: the collection's document 0, whose key and digest are those of Consulta's
    // protocol, becomes its processed document with that protocol. Raises the component's
    // exception when the two do not make one (another key, no protocol in the answer).
    virtual void AnexarProtocolo(const TRespostaConsulta& Consulta) = 0;
    // Sends one cancellation event. Raises the component's exception when the event cannot
    // be made or sent, or the answer is not the expected one.
    virtual TRespostaEvento Cancelar(const TPedidoCancelamento& Pedido) = 0;
    virtual TRespostaInutilizacao Inutilizar(const TPedidoInutilizacao& Pedido) = 0;
};

}  // namespace quiravel
