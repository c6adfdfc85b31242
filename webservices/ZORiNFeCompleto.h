#pragma once
// TZORiNFeCompleto: the NF-e component the application drives. It is TZORiNFe (the
// configuration, the security layer and the services lookup) together with what lives in the
// libraries above the component: the document collection, the event batch, the voiding
// request, the correction-letter holder and the web-service set, each owned for the whole
// life of the component, and the operations over them.
//
// Every operation reports its failures through GerarException: the log line is "ERRO: " and
// the message, then EZORiDFeException is raised with the message unless the log hook
// declared it handled. An operation whose input check fails stops there even when the hook
// handled the message: it returns false and sends nothing.
//
// A document report linked through DANFE() reads its documents from the collection.
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "collection/NotasFiscais.h"
#include "component/ZORiNFe.h"
#include "webservices/WebServices.h"
#include "webservices/eventos/EventoNFe.h"
#include "webservices/mensagens/InutNFe.h"

namespace zori {

// The correction letters to send with EnviarCartaCorrecao.
class TCartaCorrecao {
public:
    TEventoNFe& CCe() { return FCCe; }

private:
    TEventoNFe FCCe;
};

class TZORiNFeCompleto : public TZORiNFe {
public:
    // Most documents in one batch, and most events in one event batch.
    static constexpr std::size_t kMaximoNFeNoLote = 50;
    static constexpr std::size_t kMaximoEventosNoLote = 20;

    TZORiNFeCompleto();
    ~TZORiNFeCompleto() override;

    TNotasFiscais& NotasFiscais() { return *FNotasFiscais; }
    TCartaCorrecao& CartaCorrecao() { return *FCartaCorrecao; }
    TEventoNFe& EventoNFe() { return *FEventoNFe; }
    TinutNFe& InutNFe() { return *FInutNFe; }
    TWebServices& WebServices() { return *FWebServices; }

    // Signs and validates every document of the collection, then sends them as batch ALote
    // (WebServices().Envia). Refused before anything is signed: an empty collection ("ERRO:
    // Nenhuma NF-e adicionada ao Lote") and more than 50 documents ("ERRO: Conjunto de NF-e
    // transmitidas (máximo de 50 NF-e) excedido. Quantidade atual: " + count). A document
    // that fails signing or validation raises what the collection raised. The result fields
    // stay on WebServices().Enviar() (and Retorno()). With Imprimir and a linked report, each
    // document the answer confirmed is printed afterwards (NotaFiscal::Imprimir).
    bool Enviar(std::string_view ALote, bool Imprimir, bool Sincrono, bool Zipado);
    bool Enviar(std::int64_t ALote, bool Imprimir, bool Sincrono, bool Zipado);

    // Completes and sends the event batch as batch idLote. Refused: no event ("ERRO: Nenhum
    // Evento adicionado ao Lote") and more than 20 ("ERRO: Conjunto de Eventos transmitidos
    // (máximo de 20) excedido. Quantidade atual: " + count). Each event gets sequence 1 when
    // it has 0 and the configured environment. With documents in the collection, each event
    // is matched to the document of its key (the first document when it has no key; "Não
    // existe NFe com a chave [" + key + "] carregada" when none has it), whose issuer fills
    // an empty CNPJ and whose key fills an empty chNFe. A cancellation without a protocol
    // takes the matched document's authorisation protocol; when there is none, the
    // protocol query for the event's key gives it (its failure reported with its Msg). A
    // batch the event service does not see processed is reported with its Msg. The answers
    // are on WebServices().EnvEvento() and in each event's RetInfEvento.
    bool EnviarEvento(std::int64_t idLote);

    // Cancels every document of the collection: for each, the protocol query for its key,
    // then one cancellation event (now, in the configured time zone, with the queried
    // protocol and AJustificativa) sent as batch ALote. Refused: an empty collection ("ERRO:
    // Nenhuma Nota Fiscal Eletrônica Informada!"). A failed send is reported with the
    // authority's reason for the event batch, or with the failure's own text when the
    // authority gave none.
    bool Cancelamento(std::string_view AJustificativa, std::int64_t ALote = 0);

    // Queries the authority about key AChave (the collection is emptied first), or without
    // a key about each document of the collection in turn, which gets its protocol when the
    // answer gives it. Refused: neither a document nor a key ("ERRO: Nenhuma Nota Fiscal
    // Eletrônica ou Chave Informada!"); an invalid key raises EZORiNFeException. The
    // answers' situations are read on WebServices().Consulta(); true after the queries.
    bool Consultar(std::string_view AChave = {}, bool AExtrairEventos = false);

    // Voids numbers ANumInicial to ANumFinal of series ASerie of the configured model
    // (WebServices().Inutiliza). A CNPJ whose digits are not valid raises EZORiNFeException
    // "CNPJ: " + digits + ", inválido." before any request.
    bool Inutilizar(std::string_view ACNPJ, std::string_view AJustificativa, int AAno, int ASerie, int ANumInicial,
                    int ANumFinal);

    // Replaces the event batch with the correction letters of CartaCorrecao().CCe() (left as
    // they are) and sends it with EnviarEvento.
    bool EnviarCartaCorrecao(std::int64_t idLote);

    // Runs the NFC-e security-code service with these inputs; an unexpected answer is
    // reported with its Msg. The answer is on WebServices().AdministrarCSCNFCe().
    bool AdministrarCSC(std::string_view ARaizCNPJ, TpcnIndOperacao AIndOP, int AIdCSC, std::string_view ACodigoCSC);

    // Runs the distribution service with these inputs (one of the three selectors set); an
    // unexpected answer is reported with its Msg. The answer is on
    // WebServices().DistribuicaoDFe().
    bool Distribuicao(int AcUFAutor, std::string_view ACNPJCPF, std::string_view AultNSU, std::string_view ANSU,
                      std::string_view AchNFe);
    bool DistribuicaoDFe(int AcUFAutor, std::string_view ACNPJCPF, std::string_view AultNSU, std::string_view ANSU,
                         std::string_view AchNFe);
    bool DistribuicaoDFePorUltNSU(int AcUFAutor, std::string_view ACNPJCPF, std::string_view AultNSU);
    bool DistribuicaoDFePorNSU(int AcUFAutor, std::string_view ACNPJCPF, std::string_view ANSU);
    bool DistribuicaoDFePorChaveNFe(int AcUFAutor, std::string_view ACNPJCPF, std::string_view AchNFe);

    // Replaces the stream's content with the event batch's request text.
    bool GravarStream(std::stringstream& AStream);

    // The linked report prints the events or the voiding, or makes their PDF (no document is
    // handed over). Without a report each reports "Componente DANFE não associado." and,
    // when the log hook handled that, does nothing.
    void ImprimirEvento();
    void ImprimirEventoPDF();
    void ImprimirInutilizacao();
    void ImprimirInutilizacaoPDF();

    // E-mails the event batch as "<first event's id digits>-procEventoNFe.xml" with the
    // attachments and the events' PDF, which the linked report makes (its ArquivoPDF).
    // Without a report the missing report is reported first, and when the log hook handled
    // that, the e-mail goes without the PDF.
    void EnviarEmailEvento(std::string_view sPara, std::string_view sAssunto,
                           const std::vector<std::string>& sMensagem = {}, const std::vector<std::string>& sCC = {},
                           const std::vector<std::string>& Anexos = {}, const std::vector<std::string>& sReplyTo = {});

    // The 36-digit contingency key of a document (dfeutil::GerarChaveContingencia).
    std::string GerarChaveContingencia(const TNFe& FNFe) const;

    // The collection's documents, for the linked report.
    std::size_t QuantidadeNFe() const override { return FNotasFiscais->Count(); }
    const TNFe& NFe(std::size_t Index) const override { return FNotasFiscais->Items(Index).NFe(); }

private:
    // The linked report; without one, "Componente DANFE não associado." is reported and
    // null is returned when the log hook handled it.
    TZORiDFeDANFeReport* RelatorioOuErro();
    // Fills the event's blanks from its document; false after a reported failure.
    bool CompletarEvento(TInfEvento& Evento);
    // The document of the key (the first one for an empty key), or null.
    NotaFiscal* NotaDaChave(std::string_view Chave);
    // The protocol query for the key, giving the document's authorisation protocol; false
    // after a reported failure.
    bool ConsultarProtocolo(std::string_view Chave, std::string& Protocolo);

    // Created in this order; the services, which refer to the collection and the event
    // batch, are destroyed first.
    std::unique_ptr<TNotasFiscais> FNotasFiscais;
    std::unique_ptr<TCartaCorrecao> FCartaCorrecao;
    std::unique_ptr<TEventoNFe> FEventoNFe;
    std::unique_ptr<TinutNFe> FInutNFe;
    std::unique_ptr<TWebServices> FWebServices;
};

}  // namespace zori
