/*
 * Joins the document collection, the event batch and the web services into whole operations:
 * sending, querying, cancelling, correcting, distributing, printing and mailing. An operation
 * checks its input, fills the shared collection or service object, executes the service and
 * reports a failure through GerarException, returning false if that call returns. Events pass
 * through EnviarEvento, which completes them by CompletarEvento before the request; Cancelamento
 * and EnviarCartaCorrecao first rebuild the shared EventoNFe batch, so events the caller had put
 * there are lost. Results remain on the service objects until their next use.
 */
#include "webservices/ZORiNFeCompleto.h"

#include "component/DataHoraTimeZone.h"
#include "component/utilitarios/ChaveContingencia.h"
#include "platform/StrUtils.h"

namespace zori {

// Members are built in declaration order, so FNotasFiscais and FEventoNFe must be declared ahead
// of FWebServices, whose initialiser dereferences both.
TZORiNFeCompleto::TZORiNFeCompleto()
    : FNotasFiscais(std::make_unique<TNotasFiscais>(*this)),
      FCartaCorrecao(std::make_unique<TCartaCorrecao>()),
      FEventoNFe(std::make_unique<TEventoNFe>()),
      FInutNFe(std::make_unique<TinutNFe>()),
      FWebServices(std::make_unique<TWebServices>(*this, *FNotasFiscais, *FEventoNFe)) {}

TZORiNFeCompleto::~TZORiNFeCompleto() = default;

// ---- Documents ------------------------------------------------------------------------------

bool TZORiNFeCompleto::Enviar(std::string_view ALote, bool Imprimir, bool Sincrono, bool Zipado) {
    // A failed send must not leave the last batch's answer readable as this one's.
    WebServices().Enviar().Clear();
    // Envia clears these two services as well, but the checks, signing and validation below can
    // end the call before Envia is reached.
    WebServices().Retorno().Clear();

    const std::size_t quantidade = NotasFiscais().Count();
    if (quantidade == 0) {
        GerarException("ERRO: Nenhuma NF-e adicionada ao Lote");
        return false;
    }
    if (quantidade > kMaximoNFeNoLote) {
        GerarException("ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. Quantidade atual: " +
                       std::to_string(quantidade));
        return false;
    }
    // Signing comes first so that validation sees the documents in their signed form.
    NotasFiscais().Assinar();
    NotasFiscais().Validar();
    const bool enviado = WebServices().Envia(ALote, Sincrono, Zipado);
    // Printing does not depend on enviado: if Envia returns false after some documents were
    // confirmed, those are still printed. If it raises, nothing is.
    if (Imprimir && DANFE())
        for (std::size_t i = 0; i < NotasFiscais().Count(); ++i)
            if (NotasFiscais()[i].Confirmada()) NotasFiscais()[i].Imprimir();
    return enviado;
}

bool TZORiNFeCompleto::Enviar(std::int64_t ALote, bool Imprimir, bool Sincrono, bool Zipado) {
    return Enviar(std::to_string(ALote), Imprimir, Sincrono, Zipado);
}

bool TZORiNFeCompleto::Consultar(std::string_view AChave, bool AExtrairEventos) {
    if (NotasFiscais().Count() == 0 && AChave.empty()) {
        GerarException("ERRO: Nenhuma Nota Fiscal Eletrônica ou Chave Informada!");
        return false;
    }
    TNFeConsulta& consulta = WebServices().Consulta();
    consulta.SetExtrairEventos(AExtrairEventos);
    if (!AChave.empty()) {
        // An invalid key raises here, before the collection is emptied.
        consulta.SetNFeChave(AChave);
        // With an explicit key the loaded documents are dropped, so the query runs against an
        // empty collection.
        NotasFiscais().Clear();
        consulta.Executar();
        return true;
    }
    // One query per loaded document, all on the same service object, so after the loop Consulta()
    // holds the last document's answer. True means the queries were made; their outcome is read
    // from the service.
    for (std::size_t i = 0; i < NotasFiscais().Count(); ++i) {
        consulta.SetNFeChave(NotasFiscais()[i].NumID());
        consulta.Executar();
    }
    return true;
}

bool TZORiNFeCompleto::Inutilizar(std::string_view ACNPJ, std::string_view AJustificativa, int AAno, int ASerie,
                                  int ANumInicial, int ANumFinal) {
    return WebServices().Inutiliza(ACNPJ, AJustificativa, AAno, Configuracoes().Geral().ModeloDFCodigo(), ASerie,
                                   ANumInicial, ANumFinal);
}

std::string TZORiNFeCompleto::GerarChaveContingencia(const TNFe& FNFe) const {
    dfeutil::TDadosChaveContingencia dados;
    dados.ufDestinatario = FNFe.Dest.EnderDest.UF;
    dados.cMunDestinatario = FNFe.Dest.EnderDest.cMun;
    dados.cMunEmitente = FNFe.Emit.EnderEmit.cMun;
    dados.tpNF = FNFe.Ide.tpNF;
    dados.tpEmis = FNFe.Ide.tpEmis;
    dados.cnpjCpfDestinatario = FNFe.Dest.CNPJCPF;
    dados.vNF = FNFe.Total.ICMSTot.vNF;
    dados.vICMS = FNFe.Total.ICMSTot.vICMS;
    dados.vST = FNFe.Total.ICMSTot.vST;
    dados.dEmi = FNFe.Ide.dEmi;
    return dfeutil::GerarChaveContingencia(dados);
}

// ---- Events ---------------------------------------------------------------------------------

NotaFiscal* TZORiNFeCompleto::NotaDaChave(std::string_view Chave) {
    // An empty key stands for the first document, so the collection must not be empty here;
    // CompletarEvento checks the count before calling. Otherwise the text is compared exactly with
    // NumID(), which is why the caller passes digits only.
    if (Chave.empty()) return &NotasFiscais()[0];
    for (std::size_t i = 0; i < NotasFiscais().Count(); ++i)
        if (NotasFiscais()[i].NumID() == Chave) return &NotasFiscais()[i];
    return nullptr;
}

// Asks the authority for the document's protocol. Protocolo is written only after a successful
// query, so on failure the caller's text is unchanged. The answer replaces whatever Consulta()
// held, and Cancelamento reads the key back from there.
bool TZORiNFeCompleto::ConsultarProtocolo(std::string_view Chave, std::string& Protocolo) {
    TNFeConsulta& consulta = WebServices().Consulta();
    consulta.SetNFeChave(Chave);
    if (!consulta.Executar()) {
        GerarException(consulta.Msg());
        return false;
    }
    // The authorisation's protocol: a document already cancelled answers with the
    // cancellation's in Protocolo.
    Protocolo = consulta.protNFe().nProt.empty() ? consulta.Protocolo() : consulta.protNFe().nProt;
    return true;
}

// Fills in what the event lacks before it is sent. A missing CNPJ or key comes from the matching
// loaded document, and a cancellation's missing protocol from that document or, failing that, from
// a query. False means the reason has been reported and the batch must not go out.
bool TZORiNFeCompleto::CompletarEvento(TInfEvento& Evento) {
    if (Evento.nSeqEvento == 0) Evento.nSeqEvento = 1;
    // The configured environment replaces the event's own value, including the one
    // EnviarCartaCorrecao copies.
    Evento.tpAmb = Configuracoes().WebServices().Ambiente;

    NotaFiscal* nota = nullptr;
    // With documents loaded, the event must refer to one of them. With none loaded this block is
    // skipped, so the event has to bring its own key and CNPJ.
    if (NotasFiscais().Count() > 0) {
        const std::string chave = OnlyNumber(Evento.chNFe);
        nota = NotaDaChave(chave);
        if (nota == nullptr) {
            GerarException("Não existe NFe com a chave [" + chave + "] carregada");
            return false;
        }
        if (Trim(Evento.CNPJ).empty()) Evento.CNPJ = nota->NFe().Emit.CNPJCPF;
        if (chave.empty()) Evento.chNFe = nota->NumID();
    }

    // Only a cancellation needs a protocol from here; other event types, and a cancellation that
    // already carries one, are complete at this point.
    if (Evento.tpEvento != TpcnTpEvento::teCancelamento || !Trim(Evento.detEvento.nProt).empty()) return true;
    // The loaded document's stored protocol is tried before the query, which saves a request when
    // it is present.
    if (nota != nullptr) Evento.detEvento.nProt = nota->NFe().procNFe.nProt;
    if (!Trim(Evento.detEvento.nProt).empty()) return true;
    return ConsultarProtocolo(Evento.chNFe, Evento.detEvento.nProt);
}

bool TZORiNFeCompleto::EnviarEvento(std::int64_t idLote) {
    const std::size_t quantidade = EventoNFe().Evento.Count();
    if (quantidade == 0) {
        GerarException("ERRO: Nenhum Evento adicionado ao Lote");
        return false;
    }
    // The limit itself is accepted: 20 events pass and 21 are refused.
    if (quantidade > kMaximoEventosNoLote) {
        GerarException("ERRO: Conjunto de Eventos transmitidos (máximo de 20) excedido. Quantidade atual: " +
                       std::to_string(quantidade));
        return false;
    }
    TNFeEnvEvento& servico = WebServices().EnvEvento();
    servico.idLote = idLote;
    // The events are completed in place, all before the request. If the third fails, nothing is
    // sent, but the first two keep the values filled in.
    for (TInfEventoCollectionItem& item : EventoNFe().Evento)
        if (!CompletarEvento(item.InfEvento)) return false;

    if (!servico.Executar()) {
        GerarException(servico.Msg());
        return false;
    }
    return true;
}

// Cancels the loaded documents one after another, each in its own batch of one event and all under
// the same ALote. The first failure stops the loop, and cancellations already accepted for earlier
// documents stand. Afterwards EventoNFe holds just the last event built.
bool TZORiNFeCompleto::Cancelamento(std::string_view AJustificativa, std::int64_t ALote) {
    if (NotasFiscais().Count() == 0) {
        GerarException("ERRO: Nenhuma Nota Fiscal Eletrônica Informada!");
        return false;
    }
    for (std::size_t i = 0; i < NotasFiscais().Count(); ++i) {
        const NotaFiscal& nota = NotasFiscais()[i];
        std::string protocolo;
        // The protocol is asked for afresh instead of taken from the loaded document, and since it
        // is set on the event below, CompletarEvento does not query a second time.
        if (!ConsultarProtocolo(nota.NumID(), protocolo)) return false;

        const std::string chave = WebServices().Consulta().NFeChave();
        EventoNFe().Evento.Clear();
        TInfEvento& evento = EventoNFe().Evento.New().InfEvento;
        evento.CNPJ = nota.NFe().Emit.CNPJCPF;
        // The first two digits of the key are the issuer's state code: a key starting with 35
        // gives 35. Text that is not a number gives 0.
        evento.SetcOrgao(StrToIntDef(chave.substr(0, 2), 0));
        // cOrgao must already be set, because the time zone of the event's date is derived from
        // its state.
        evento.dhEvento =
            dfeutil::DataHoraTimeZoneModoDeteccao(Configuracoes().WebServices().TimeZoneConf, CUFtoUF(evento.cOrgao()));
        evento.tpEvento = TpcnTpEvento::teCancelamento;
        evento.chNFe = chave;
        evento.detEvento.nProt = protocolo;
        evento.detEvento.xJust = AJustificativa;

        // Nothing of an earlier batch's answer may stand for this one's.
        WebServices().EnvEvento().Clear();
        bool enviado = false;
        std::string falha;
        try {
            enviado = EnviarEvento(ALote);
        } catch (const std::exception& e) {
            // The text is copied because the exception ends with this block. Failures that
            // EnviarEvento itself reports arrive here too whenever GerarException raises, and are
            // then reported again below with the better reason.
            falha = e.what();
        }
        if (!falha.empty()) {
            // The authority's reason for the batch, when it gave one, says more than the
            // failure's own text; without one the failure's text is kept.
            const std::string& motivo = WebServices().EnvEvento().EventoRetorno().xMotivo;
            GerarException(motivo.empty() ? falha : motivo);
            return false;
        }
        // False without an exception means EnviarEvento has already reported the failure and
        // GerarException returned, so it is not reported twice.
        if (!enviado) return false;
    }
    return true;
}

// Copies each correction letter into the shared event batch and sends that. The letters in
// CartaCorrecao() stay untouched, since CompletarEvento alters only the copies.
bool TZORiNFeCompleto::EnviarCartaCorrecao(std::int64_t idLote) {
    EventoNFe().Evento.Clear();
    for (const TInfEventoCollectionItem& origem : CartaCorrecao().CCe().Evento) {
        const TInfEvento& carta = origem.InfEvento;
        TInfEvento& evento = EventoNFe().Evento.New().InfEvento;
        evento.id = carta.id;
        evento.SetcOrgao(carta.cOrgao());
        evento.tpAmb = carta.tpAmb;
        evento.CNPJ = carta.CNPJ;
        evento.chNFe = carta.chNFe;
        evento.dhEvento = carta.dhEvento;
        // The type is fixed here whatever the letter says, so a letter whose type was never set
        // still goes out as a correction.
        evento.tpEvento = TpcnTpEvento::teCCe;
        evento.nSeqEvento = carta.nSeqEvento;
        evento.versaoEvento = carta.versaoEvento;
        evento.detEvento.versao = carta.detEvento.versao;
        evento.detEvento.descEvento = carta.detEvento.descEvento;
        evento.detEvento.setxCondUso(carta.detEvento.xCondUso());
        evento.detEvento.xCorrecao = carta.detEvento.xCorrecao;
    }
    return EnviarEvento(idLote);
}

// Generates the batch's XML anew, so the stream reflects the events as they are now. Former
// content of AStream is replaced, and reading starts at the beginning.
bool TZORiNFeCompleto::GravarStream(std::stringstream& AStream) {
    EventoNFe().GerarXml();
    AStream.str(EventoNFe().XmlEnvio());
    AStream.seekg(0);
    return true;
}

// ---- Periphery services -----------------------------------------------------------------------

bool TZORiNFeCompleto::AdministrarCSC(std::string_view ARaizCNPJ, TpcnIndOperacao AIndOP, int AIdCSC,
                                      std::string_view ACodigoCSC) {
    TAdministrarCSCNFCe& servico = WebServices().AdministrarCSCNFCe();
    servico.RaizCNPJ = ARaizCNPJ;
    servico.indOP = AIndOP;
    servico.idCsc = AIdCSC;
    servico.codigoCsc = ACodigoCSC;
    const bool resposta = servico.Executar();
    // GerarException may return, and then the caller receives the service's false.
    if (!resposta) GerarException(servico.Msg());
    return resposta;
}

bool TZORiNFeCompleto::Distribuicao(int AcUFAutor, std::string_view ACNPJCPF, std::string_view AultNSU,
                                    std::string_view ANSU, std::string_view AchNFe) {
    TDistribuicaoDFe& servico = WebServices().DistribuicaoDFe();
    // All five fields are assigned on each call, empty ones included. DistribuicaoDFePorNSU, for
    // example, passes an empty ultNSU and chNFe, so values from an earlier query by key cannot
    // slip into this one.
    servico.cUFAutor = AcUFAutor;
    servico.CNPJCPF = ACNPJCPF;
    servico.ultNSU = AultNSU;
    servico.NSU = ANSU;
    servico.chNFe = AchNFe;
    const bool resposta = servico.Executar();
    if (!resposta) GerarException(servico.Msg());
    return resposta;
}

bool TZORiNFeCompleto::DistribuicaoDFe(int AcUFAutor, std::string_view ACNPJCPF, std::string_view AultNSU,
                                       std::string_view ANSU, std::string_view AchNFe) {
    return Distribuicao(AcUFAutor, ACNPJCPF, AultNSU, ANSU, AchNFe);
}

bool TZORiNFeCompleto::DistribuicaoDFePorUltNSU(int AcUFAutor, std::string_view ACNPJCPF, std::string_view AultNSU) {
    return Distribuicao(AcUFAutor, ACNPJCPF, AultNSU, {}, {});
}

bool TZORiNFeCompleto::DistribuicaoDFePorNSU(int AcUFAutor, std::string_view ACNPJCPF, std::string_view ANSU) {
    return Distribuicao(AcUFAutor, ACNPJCPF, {}, ANSU, {});
}

bool TZORiNFeCompleto::DistribuicaoDFePorChaveNFe(int AcUFAutor, std::string_view ACNPJCPF, std::string_view AchNFe) {
    return Distribuicao(AcUFAutor, ACNPJCPF, {}, {}, AchNFe);
}

// ---- Reports and e-mail ---------------------------------------------------------------------

namespace {
constexpr std::string_view kSemDANFE = "Componente DANFE não associado.";
}  // namespace

// Returns null when no report is attached and GerarException returned, which is why the callers
// test the pointer before printing.
TZORiDFeDANFeReport* TZORiNFeCompleto::RelatorioOuErro() {
    TZORiDFeDANFeReport* relatorio = DANFE();
    if (!relatorio) GerarException(kSemDANFE);
    return relatorio;
}

void TZORiNFeCompleto::ImprimirEvento() {
    if (TZORiDFeDANFeReport* relatorio = RelatorioOuErro()) relatorio->ImprimirEVENTO();
}

void TZORiNFeCompleto::ImprimirEventoPDF() {
    if (TZORiDFeDANFeReport* relatorio = RelatorioOuErro()) relatorio->ImprimirEVENTOPDF();
}

void TZORiNFeCompleto::ImprimirInutilizacao() {
    if (TZORiDFeDANFeReport* relatorio = RelatorioOuErro()) relatorio->ImprimirINUTILIZACAO();
}

void TZORiNFeCompleto::ImprimirInutilizacaoPDF() {
    if (TZORiDFeDANFeReport* relatorio = RelatorioOuErro()) relatorio->ImprimirINUTILIZACAOPDF();
}

void TZORiNFeCompleto::EnviarEmailEvento(std::string_view sPara, std::string_view sAssunto,
                                         const std::vector<std::string>& sMensagem, const std::vector<std::string>& sCC,
                                         const std::vector<std::string>& Anexos,
                                         const std::vector<std::string>& sReplyTo) {
    std::stringstream lote;
    GravarStream(lote);
    // The PDF has to be produced before ArquivoPDF is read below, so that the attachment is this
    // batch's file.
    ImprimirEventoPDF();
    std::vector<std::string> anexos = Anexos;
    // Without a report, and if GerarException returned above, the message still goes out, carrying
    // the XML and the caller's own attachments.
    if (DANFE()) anexos.push_back(DANFE()->ArquivoPDF);
    // The XML attachment is named by the digits of the first event's id: "ID110111" would give
    // "110111-procEventoNFe.xml". With an empty batch the name is just "-procEventoNFe.xml".
    const std::string nome =
        EventoNFe().Evento.Empty() ? std::string() : OnlyNumber(EventoNFe().Evento[0].InfEvento.id);
    EnviarEmail(sPara, sAssunto, sMensagem, sCC, anexos, lote.str(), nome + "-procEventoNFe.xml", sReplyTo);
}

}  // namespace zori
