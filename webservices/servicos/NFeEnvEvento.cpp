#include "webservices/servicos/NFeEnvEvento.h"

#include <filesystem>
#include <vector>

#include "collection/Leitor.h"
#include "component/VersaoTexto.h"
#include "model/VerificacaoChave.h"
#include "platform/StrUtils.h"
#include "platform/TextoXMLDocumento.h"
#include "platform/TimeZoneConf.h"
#include "platform/ZORiDFeException.h"
#include "security/SignatureTemplate.h"
#include "webservices/integrador/ZORiIntegrador.h"
#include "webservices/mensagens/RespostaSoap.h"
#include "webservices/xml/ElementoComEscopo.h"

namespace zori {
namespace {

using enum TpcnTpEvento;
using enum TSchemaNFe;

constexpr std::string_view kInicioEvento = "<evento ";
constexpr std::string_view kFimEvento = "</evento>";
constexpr std::string_view kFimEnvEvento = "</envEvento>";

// The schema of each event type's detail; a type outside the table has none.
struct TSchemaDoTipo {
    TpcnTpEvento tipo;
    TSchemaNFe schema;
};
constexpr TSchemaDoTipo cSchemas[] = {
    {teCCe, schEnvCCe},
    {teCancelamento, schcancNFe},
    {teManifDestConfirmacao, schManifDestConfirmacao},
    {teManifDestCiencia, schManifDestCiencia},
    {teManifDestDesconhecimento, schManifDestDesconhecimento},
    {teManifDestOperNaoRealizada, schManifDestOperNaoRealizada},
    {teEPECNFe, schEnvEPEC},
    {tePedProrrog1, schPedProrrog1},
    {tePedProrrog2, schPedProrrog2},
    {teCanPedProrrog1, schCanPedProrrog1},
    {teCanPedProrrog2, schCanPedProrrog2},
    {teCancSubst, schCancSubst},
    {teComprEntregaNFe, schCompEntrega},
    {teCancComprEntregaNFe, schCancCompEntrega},
    {teAtorInteressadoNFe, schAtorInteressadoNFe},
    {teInsucessoEntregaNFe, schInsucessoEntregaNFe},
    {teCancInsucessoEntregaNFe, schCancInsucessoEntregaNFe},
    {teConcFinanceira, schConcFinanceira},
    {teCancConcFinanceira, schCancConcFinanceira},
};

TSchemaNFe SchemaDoTipo(TpcnTpEvento tipo) {
    for (const TSchemaDoTipo& s : cSchemas)
        if (s.tipo == tipo) return s.schema;
    return schErro;
}

// Where a batch goes, by the type of its first event: the events the issuer files on its
// own documents go to the authoriser of the key's state; the failed deliveries to SVRS; the
// rest to the national environment.
struct TRota {
    TLayOut layout;
    std::string_view uf;  // empty: the state of the key (or the contingency authoriser)
};
TRota RotaDoTipo(TpcnTpEvento tipo, const TConfiguracoesNFe& conf) {
    switch (tipo) {
        case teEPECNFe:
            if (conf.WebServices().UFCodigo() == 35 && conf.Geral().ModeloDF == TpcnModeloDF::moNFCe)
                return {TLayOut::LayNFCeEPEC, {}};
            return {TLayOut::LayNFeEventoAN, "AN"};
        case teCCe:
        case teCancelamento:
        case tePedProrrog1:
        case tePedProrrog2:
        case teCanPedProrrog1:
        case teCanPedProrrog2:
        case teCancSubst: return {TLayOut::LayNFeEvento, {}};
        case teInsucessoEntregaNFe:
        case teCancInsucessoEntregaNFe: return {TLayOut::LayNFeEvento, "SVRS"};
        default: return {TLayOut::LayNFeEventoAN, "AN"};
    }
}

// The events of a request as written, each a complete "evento" element.
std::vector<std::string> CortarEventos(std::string_view envio) {
    std::vector<std::string> eventos;
    const auto inicio = envio.find(kInicioEvento);
    if (inicio == std::string_view::npos) return eventos;
    std::string_view resto = envio.substr(inicio);
    for (auto fim = resto.find(kFimEvento); fim != std::string_view::npos; fim = resto.find(kFimEvento)) {
        eventos.emplace_back(resto.substr(0, fim + kFimEvento.size()));
        resto.remove_prefix(fim + kFimEvento.size());
    }
    return eventos;
}

// The content of the first element of that name, without its own tags; empty when absent.
std::string ConteudoDoElemento(std::string_view xml, std::string_view nome) {
    const std::string abertura = "<" + std::string(nome);
    const auto inicio = xml.find(abertura);
    if (inicio == std::string_view::npos) return {};
    const auto fimAbertura = xml.find('>', inicio);
    if (fimAbertura == std::string_view::npos || xml[fimAbertura - 1] == '/') return {};
    const auto fechamento = xml.find("</" + std::string(nome) + ">", fimAbertura);
    if (fechamento == std::string_view::npos) return {};
    return std::string(xml.substr(fimAbertura + 1, fechamento - fimAbertura - 1));
}

bool Registrado(int cStat) { return cStat == 135 || cStat == 136 || cStat == 155; }

// Whether an answer is the one of an event: the same key, and the same type and sequence
// when the answer carries them.
bool RespostaDoEvento(const TRetInfEvento& r, const TInfEvento& e) {
    if (r.chNFe != e.chNFe) return false;
    if (r.tpEvento != teNaoMapeado && r.tpEvento != e.tpEvento) return false;
    return r.nSeqEvento == 0 || r.nSeqEvento == e.nSeqEvento;
}

}  // namespace

TNFeEnvEvento::TNFeEnvEvento(TZORiNFe& AOwner, TEventoNFe& AEvento) : TNFeWebService(AOwner), FEvento(AEvento) {
    Clear();
}

void TNFeEnvEvento::Clear() {
    TNFeWebService::Clear();
    FPStatus = TStatusZORiNFe::stNFeEvento;
    FPLayout = TLayOut::LayNFeEvento;
    FPArqEnv = "ped-eve";
    FPArqResp = "eve";
    FcStat = 0;
    FxMotivo.clear();
    FCNPJ.clear();
    FIE.clear();
    FTpAmb = FPConfiguracoesNFe.WebServices().Ambiente;
    FEventoRetorno = std::make_unique<TRetEventoNFe>();
}

std::string TNFeEnvEvento::GerarPathEvento(std::string_view CNPJ, std::string_view IE) const {
    const TpcnTpEvento tipo = FEvento.Evento.Empty() ? teNaoMapeado : FEvento.Evento[0].InfEvento.tpEvento;
    return FPConfiguracoesNFe.Arquivos().GetPathEvento(tipo, CNPJ, IE);
}

// ---- Address -------------------------------------------------------------------------------

void TNFeEnvEvento::DefinirURL() {
    if (FEvento.Evento.Empty()) {
        GerarException("Nenhum Evento adicionado ao Lote");
        return;
    }
    const TInfEvento& primeiro = FEvento.Evento[0].InfEvento;
    FCNPJ = primeiro.CNPJ;
    FTpAmb = primeiro.tpAmb;
    FIE = primeiro.detEvento.IE;

    // The state and the model come from the key, read once; of a text that is no key, the state
    // is read from its digits and the model at its place (auxiliar::PartesDoTexto).
    const TPartesChave partes = auxiliar::PartesDoTexto(primeiro.chNFe);
    const TGeralConfNFe& geral = FPConfiguracoesNFe.Geral();
    std::string uf = CUFtoUF(partes.cUF);
    if (geral.FormaEmissao == TpcnTipoEmissao::teSVCAN) uf = "SVC-AN";
    if (geral.FormaEmissao == TpcnTipoEmissao::teSVCRS) uf = "SVC-RS";
    const TRota rota = RotaDoTipo(primeiro.tpEvento, FPConfiguracoesNFe);
    if (!rota.uf.empty()) uf = rota.uf;
    FPLayout = rota.layout;

    double versao = VersaoDFToDbl(geral.VersaoDF);
    FPURL.clear();
    FPServico.clear();
    FPSoapAction.clear();
    const TpcnModeloDF modelo = ModeloDFe(partes.Modelo);
    FPNFeOwner.LerServicoDeParams(ModeloDFToPrefixo(modelo), uf, FTpAmb, LayOutToServico(FPLayout), versao, FPURL,
                                  FPServico, FPSoapAction);
    FPVersaoServico = VersaoComDuasCasas(versao);
}

void TNFeEnvEvento::DefinirServicoEAction() {
    if (FPConfiguracoesNFe.Geral().VersaoDF >= TpcnVersaoDF::ve400) {
        // The services table's names, when it gives them.
        if (FPServico.empty()) FPServico = GetUrlWsd() + "NFeRecepcaoEvento4";
        if (FPSoapAction.empty()) FPSoapAction = FPServico + "/nfeRecepcaoEvento";
        return;
    }
    FPServico = GetUrlWsd() + "RecepcaoEvento";
    FPSoapAction = FPServico;
}

// ---- Request -------------------------------------------------------------------------------

void TNFeEnvEvento::DefinirDadosMsg() {
    TEventoNFe copia;
    copia.idLote = idLote;
    copia.Versao = FPVersaoServico;
    CopiarEventos(copia);
    // The events are dated in the configured time zone.
    TimeZoneConfProcesso().Assign(FPConfiguracoesNFe.WebServices().TimeZoneConf);
    copia.GerarXml();
    const std::string& envio = copia.XmlEnvio();

    FPDadosMsg = AssinarEventos(envio);

    // An event whose type has no schema cannot be checked, and is not sent.
    FPMsg.clear();
    for (const TInfEventoCollectionItem& item : copia.Evento)
        if (SchemaDoTipo(item.InfEvento.tpEvento) == schErro) FPMsg = "Schema do Evento não foi definido";
    const std::string schema = FPNFeOwner.GerarNomeArqSchema(FPLayout, VersaoDeTexto(FPVersaoServico));
    if (!FPMsg.empty() || !FPNFeOwner.SSL().Validar(FPDadosMsg, schema, FPMsg))
        throw EZORiNFeException("Falha na validação da Mensagem do Evento: " + FPMsg);
    ValidarDetalhes(envio);

    for (std::size_t i = 0; i < FEvento.Evento.Count(); ++i)
        FEvento.Evento[i].InfEvento.id = copia.Evento[i].InfEvento.id;
}

// The events as the request carries them: every event in the service's environment (that
// of the first event), its authority resolved from the key when not set, and a correction
// letter's conditions of use never empty. Signatures of events read back from XML are not
// copied: every event is signed afresh.
void TNFeEnvEvento::CopiarEventos(TEventoNFe& Copia) const {
    for (const TInfEventoCollectionItem& origem : FEvento.Evento) {
        TInfEvento& evento = Copia.Evento.New().InfEvento;
        evento = origem.InfEvento;
        evento.tpAmb = FTpAmb;
        evento.SetcOrgao(origem.InfEvento.cOrgao());
        if (evento.tpEvento == teCCe) evento.detEvento.setxCondUso(origem.InfEvento.detEvento.xCondUso());
    }
}

// Signs every event of the request on its own and puts the request back together, without
// the XML declaration a signer may put in front of each event.
std::string TNFeEnvEvento::AssinarEventos(const std::string& XmlEnvio) {
    const std::string cabecalho = XmlEnvio.substr(0, XmlEnvio.find(kInicioEvento));
    std::string assinados;
    for (const std::string& evento : CortarEventos(XmlEnvio)) {
        AssinarXML(evento, "evento", "infEvento", "Falha ao assinar o Envio de Evento ");
        assinados += RemoverDeclaracaoXML(FPDadosMsg);
    }
    return cabecalho + assinados + std::string(kFimEnvEvento);
}

// Each event's detail against the schema of its own type.
void TNFeEnvEvento::ValidarDetalhes(const std::string& XmlEnvio) {
    const double versao = VersaoDeTexto(FPVersaoServico);
    const std::vector<std::string> eventos = CortarEventos(XmlEnvio);
    for (std::size_t i = 0; i < eventos.size() && i < FEvento.Evento.Count(); ++i) {
        const std::string detalhe = "<detEvento versao=\"" + FPVersaoServico + "\" xmlns=\"" +
                                    FPNFeOwner.GetNameSpaceURI() + "\">" + ConteudoDoElemento(eventos[i], "detEvento") +
                                    "</detEvento>";
        const TSchemaNFe schema = SchemaDoTipo(FEvento.Evento[i].InfEvento.tpEvento);
        if (!FPNFeOwner.SSL().Validar(detalhe, FPNFeOwner.GerarNomeArqSchemaEvento(schema, versao), FPMsg))
            throw EZORiNFeException("Falha na validação dos dados do Evento: " + FPMsg);
    }
}

void TNFeEnvEvento::DefinirDadosIntegrador() {
    TNFeWebService::DefinirDadosIntegrador();
    NomearMetodoIntegrador("RecepcaoEvento", false);
}

// ---- Reply ---------------------------------------------------------------------------------

bool TNFeEnvEvento::TratarResposta() {
    FEvento.idLote = idLote;
    FPRetWS = SepararResultado(FPRetornoWS, {"nfeRecepcaoEventoResult", "nfeRecepcaoEventoNFResult", "nfeResultMsg"});
    VerificarSemResposta();
    const std::string retorno = ResultadoParaLeitura(FPRetWS);
    FEventoRetorno->XmlRetorno = retorno;
    const bool lido = FEventoRetorno->LerXml();

    FcStat = FEventoRetorno->cStat;
    FxMotivo = FEventoRetorno->xMotivo;
    FPMsg = lido ? FxMotivo : "Não foi possível ler a resposta do webservice.";
    FTpAmb = FEventoRetorno->tpAmb;
    if (FcStat != 128) return false;

    // Each answer goes to one event only, so that two events on one key each get their own.
    std::vector<bool> usada(FEventoRetorno->retEvento.Count(), false);
    for (std::size_t i = 0; i < FEvento.Evento.Count(); ++i) {
        TInfEventoCollectionItem& item = FEvento.Evento[i];
        for (std::size_t j = 0; j < usada.size(); ++j) {
            TRetInfEvento& resposta = FEventoRetorno->retEvento[j].RetInfEvento;
            if (usada[j] || !RespostaDoEvento(resposta, item.InfEvento)) continue;
            usada[j] = true;
            ArmazenarResposta(i, item, resposta, j, retorno);
            break;
        }
    }
    return true;
}

// The answer's part of a processed event: its infEvento cut from the reply's text, so that
// what is stored is the text as received; a reply whose elements carry a namespace prefix
// gives nothing to that cut, and then the whole retEvento element comes from the tree with
// the namespaces in scope where it stood, so that a signature of the authority over it
// still verifies where it is stored.
static std::string RetEventoProcessado(TLeitor& Resposta, const std::string& Retorno, std::size_t PosicaoResposta,
                                       const std::string& Versao) {
    const std::string infEvento = Resposta.rExtrai(1, "infEvento", {}, static_cast<int>(PosicaoResposta) + 1);
    if (infEvento.empty())
        if (const auto inteiro = ElementoComEscopo(Retorno, "retEvento", PosicaoResposta + 1)) return *inteiro;
    return "<retEvento " + Versao + ">" + infEvento + "</retEvento>";
}

// The answer into the event; for a registered event, the processed event built from the
// event as signed and sent (at Posicao in the request) and the answer as received (at
// PosicaoResposta in the reply), both taken as text so that the signature still verifies.
void TNFeEnvEvento::ArmazenarResposta(std::size_t Posicao, TInfEventoCollectionItem& Item, TRetInfEvento& Resposta,
                                      std::size_t PosicaoResposta, const std::string& Retorno) {
    TRetInfEvento& destino = Item.RetInfEvento;
    destino.tpAmb = Resposta.tpAmb;
    destino.nProt = Resposta.nProt;
    destino.dhRegEvento = Resposta.dhRegEvento;
    destino.cStat = Resposta.cStat;
    destino.xMotivo = Resposta.xMotivo;

    std::string processado;
    if (Registrado(Resposta.cStat)) {
        TLeitor envio;
        envio.Arquivo = FPDadosMsg;
        const int ordem = static_cast<int>(Posicao) + 1;
        const auto doEnvio = [&envio, ordem](std::string_view tag) { return envio.rExtrai(1, tag, {}, ordem); };
        TLeitor resposta;
        resposta.Arquivo = Retorno;
        const std::string versao = "versao=\"" + FPVersaoServico + "\"";
        processado = "<procEventoNFe " + versao + " xmlns=\"" + FPNFeOwner.GetNameSpaceURI() + "\"><evento " + versao +
                     ">" + doEnvio("infEvento") + "<Signature xmlns=\"" + std::string(kXmlDSigNamespace) + "\">" +
                     doEnvio("SignedInfo") + doEnvio("SignatureValue") + doEnvio("KeyInfo") + "</Signature></evento>" +
                     RetEventoProcessado(resposta, Retorno, PosicaoResposta, versao) + "</procEventoNFe>";

        if (FPConfiguracoesNFe.Arquivos().Salvar) {
            const std::string nome = OnlyNumber(Item.InfEvento.id) + "-procEventoNFe.xml";
            const std::string pasta = GerarPathEvento(Item.InfEvento.CNPJ, Item.InfEvento.detEvento.IE);
            FPNFeOwner.Gravar(nome, processado, pasta, true);
            Resposta.NomeArquivo = destino.NomeArquivo = (std::filesystem::path(pasta) / nome).string();
        }
        processado = ConverteXMLtoUTF8(processado);
    }
    Resposta.XML = destino.XML = processado;
}

// ---- Log and files -------------------------------------------------------------------------

std::string TNFeEnvEvento::GerarMsgLog() {
    const TRetEventoNFe& r = *FEventoRetorno;
    std::string log = "Versão Layout: " + r.versao + " \r\n" + "Ambiente: " + TpAmbToStr(r.tpAmb) + " \r\n" +
                      "Versão Aplicativo: " + r.verAplic + " \r\n" + "Status Código: " + std::to_string(r.cStat) +
                      " \r\n" + "Status Descrição: " + r.xMotivo + " \r\n";
    if (!r.retEvento.Empty()) {
        const TDateTime recebimento = r.retEvento[0].RetInfEvento.dhRegEvento;
        log += "Recebimento: " + (recebimento.IsEmpty() ? std::string() : recebimento.Format("DD/MM/YYYY hh:nn:ss")) +
               " \r\n";
    }
    return log;
}

std::string TNFeEnvEvento::GerarPrefixoArquivo() { return std::to_string(idLote); }

}  // namespace zori
