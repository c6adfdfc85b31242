/*
 * Queries the situation of one access key and applies the answer to the loaded document or to
 * files on disk. DefinirURL derives the state, environment and version that DefinirDadosMsg and
 * GerarUFSoap use, so it must run before them. TratarResposta copies the answer into the output
 * fields, decides whether the authorisation or a cancellation supplies FProtocolo and FDhRecbto,
 * and then goes on only for a processed or cancelled situation. From there AtualizarDocumento
 * updates the loaded document, or SalvarEventos writes the events when the collection is empty.
 * The helpers at the top work on raw text rather than on a parsed tree, which lets event contents
 * be copied as they were received.
 */
#include "webservices/servicos/NFeConsulta.h"

#include "component/VersaoTexto.h"
#include "component/utilitarios/ChaveAcesso.h"
#include "model/ConversaoEventos.h"
#include "model/EscaparXML.h"
#include "platform/StrUtils.h"
#include "platform/TextoXMLDocumento.h"
#include "webservices/integrador/ZORiIntegrador.h"
#include "webservices/mensagens/ProtocoloDocumento.h"
#include "webservices/mensagens/RespostaSoap.h"
#include "webservices/servicos/LinhasDeLog.h"
#include "webservices/servicos/UFDoServico.h"

namespace zori {
namespace {

using auxiliar::EscaparTextoXML;

// Left without ">" because the start tag normally carries attributes such as versao.
constexpr std::string_view kInicioEvento = "<procEventoNFe";
constexpr std::string_view kFimEvento = "</procEventoNFe>";
// The event's identifier in its Id: the type, the key and the sequence number.
constexpr std::size_t kDigitosIdEvento = 52;
// From "Id=" to the identifier: the attribute, its quote and the "ID" prefix.
constexpr std::size_t kAntesDoIdEvento = 6;

// The text between the end of an element's start tag and its last closing tag.
std::string ConteudoDoElemento(std::string_view elemento, std::string_view fim) {
    // The first ">" closes the start tag and the last closing tag ends the content, so nested
    // elements stay inside. In <a v="1">x</a> the ">" is at 8 and "</a>" at 10, which leaves one
    // character, "x". An element with no closing tag gives an empty text.
    const std::size_t inicio = elemento.find('>');
    const std::size_t final = elemento.rfind(fim);
    if (inicio == std::string_view::npos || final == std::string_view::npos || final <= inicio) return {};
    return std::string(elemento.substr(inicio + 1, final - inicio - 1));
}

// The versao attribute of an element's start tag; empty when it has none.
std::string VersaoDoElemento(std::string_view elemento) {
    // The search stops at the end of the start tag; otherwise an event without its own versao
    // would report that of an element nested in it.
    const std::string_view marca = elemento.substr(0, elemento.find('>'));
    for (const char aspas : {'"', '\''}) {
        const std::string atributo = std::string("versao=") + aspas;
        const std::size_t inicio = marca.find(atributo);
        if (inicio == std::string_view::npos) continue;
        // The value ends at the same kind of quote that opened it, so the other kind may occur
        // inside.
        const std::size_t fim = marca.find(aspas, inicio + atributo.size());
        if (fim != std::string_view::npos)
            return std::string(marca.substr(inicio + atributo.size(), fim - inicio - atributo.size()));
    }
    return {};
}

// The text of the first element of that name in a fragment; empty when there is none.
std::string TextoDaTag(std::string_view texto, std::string_view tag) {
    // The match includes the ">", so an element written with attributes is not found.
    const std::string abertura = "<" + std::string(tag) + ">";
    const std::size_t a = texto.find(abertura);
    if (a == std::string_view::npos) return {};
    const std::size_t b = texto.find("</" + std::string(tag) + ">", a);
    return b == std::string_view::npos ? std::string()
                                       : Trim(texto.substr(a + abertura.size(), b - a - abertura.size()));
}

}  // namespace

// ---- Request --------------------------------------------------------------------------------

std::string TConsSitNFe::GerarXML() const {
    return "<consSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"" + EscaparTextoXML(Versao) +
           "\"><tpAmb>" + TpAmbToStr(tpAmb) + "</tpAmb><xServ>CONSULTAR</xServ><chNFe>" + EscaparTextoXML(chNFe) +
           "</chNFe></consSitNFe>";
}

std::string TConsSitNFe::ObterNomeArquivo() const { return OnlyNumber(chNFe) + "-ped-sit.xml"; }

std::vector<std::string> ElementosProcEventoNFe(std::string_view Texto) {
    std::vector<std::string> elementos;
    // The loop has no step of its own: the search at the bottom of the body moves it on, and
    // finding no further start tag ends it.
    for (std::size_t inicio = Texto.find(kInicioEvento); inicio != std::string_view::npos;) {
        const std::size_t fim = Texto.find(kFimEvento, inicio);
        // Without a closing tag from here on, no later element can be complete either.
        if (fim == std::string_view::npos) break;
        elementos.emplace_back(Texto.substr(inicio, fim + kFimEvento.size() - inicio));
        // Resuming at the closing tag cannot match it again, because it begins with "</" and the
        // opening text with "<p".
        inicio = Texto.find(kInicioEvento, fim);
    }
    return elementos;
}

// ---- Service -------------------------------------------------------------------------------

TNFeConsulta::TNFeConsulta(TZORiNFe& AOwner, TNotasFiscais& ANotasFiscais)
    : TNFeWebService(AOwner), FNotasFiscais(ANotasFiscais) {
    Clear();
}

void TNFeConsulta::SetNFeChave(std::string_view Value) {
    const std::string chave = OnlyNumber(Value);
    // The key already set is accepted without a new check. The test for an empty stored key makes
    // an empty first value go on to the validation and be refused.
    if (!FNFeChave.empty() && chave == FNFeChave) return;
    if (!dfeutil::ValidarChave(chave)) throw EZORiNFeException("Chave \"" + std::string(Value) + "\" inválida.");
    // Stored after the check has passed, so a refused value leaves the earlier key in place.
    FNFeChave = chave;
}

// Resets the outputs but not the inputs: FNFeChave and FExtrairEventos keep their values, so the
// key can be set before an exchange that clears first.
void TNFeConsulta::Clear() {
    TNFeWebService::Clear();
    FPStatus = TStatusZORiNFe::stNFeConsulta;
    FPLayout = TLayOut::LayNfeConsulta;
    FPArqEnv = "ped-sit";
    FPArqResp = "sit";
    FverAplic.clear();
    FXMotivo.clear();
    FProtocolo.clear();
    Fversao.clear();
    FRetNFeDFe.clear();
    FcStat = 0;
    FDhRecbto = {};
    FDhResposta = {};
    FTpAmb = FPConfiguracoesNFe.WebServices().Ambiente;
    // The configured state stands in until DefinirURL replaces it with the one read from the key.
    FcUF = FPConfiguracoesNFe.WebServices().UFCodigo();
    FprotNFe = TProcNFe();
    FXMLprotNFe.clear();
    FretCancNFe = TRetCancNFe();
    FprocEventoNFe.Clear();
}

void TNFeConsulta::DefinirURL() {
    FPVersaoServico.clear();
    FPURL.clear();
    const TpcnModeloDF modelo = ModeloDFe(FNFeChave);
    // A key starts with its two-digit state code, so one beginning with 35 is asked about as state
    // 35 even when the settings name another state.
    FcUF = dfeutil::ExtrairUFChaveAcesso(FNFeChave);
    double versao = VersaoDFToDbl(FPConfiguracoesNFe.Geral().VersaoDF);
    // With documents loaded, the first one sets the environment, whichever key is queried. The
    // request reuses FTpAmb, which keeps the address and the message on the same environment.
    FTpAmb = FNotasFiscais.Count() > 0 ? FNotasFiscais[0].NFe().Ide.tpAmb : FPConfiguracoesNFe.WebServices().Ambiente;
    FPNFeOwner.LerServicoDeParams(ModeloDFToPrefixo(modelo), UFDoServico(FPConfiguracoesNFe.Geral().FormaEmissao, FcUF),
                                  FTpAmb, LayOutToServico(TLayOut::LayNfeConsulta), versao, FPURL, FPServico,
                                  FPSoapAction);
    FPVersaoServico = VersaoComDuasCasas(versao);
}

void TNFeConsulta::DefinirServicoEAction() {
    const TGeralConfNFe& geral = FPConfiguracoesNFe.Geral();
    if (geral.VersaoDF >= TpcnVersaoDF::ve400) {
        // The services table's names, when it gives them.
        if (FPServico.empty()) FPServico = GetUrlWsd() + "NFeConsultaProtocolo4";
        if (FPSoapAction.empty()) FPSoapAction = FPServico + "/nfeConsultaNF";
        return;
    }
    // The older service name needs four conditions together: configured state 29, NF-e model,
    // layout 3.10 and normal emission. Changing one of them, such as the emission form, gives
    // "NfeConsulta2".
    const bool bahia310 = FPConfiguracoesNFe.WebServices().UFCodigo() == 29 && geral.ModeloDF == TpcnModeloDF::moNFe &&
                          geral.VersaoDF == TpcnVersaoDF::ve310 && geral.FormaEmissao == TpcnTipoEmissao::teNormal;
    FPServico = GetUrlWsd() + (bahia310 ? "NfeConsulta" : "NfeConsulta2");
    FPSoapAction = FPServico;
}

// Relies on DefinirURL having filled FTpAmb and FPVersaoServico; the key goes in as the digits
// kept by SetNFeChave.
void TNFeConsulta::DefinirDadosMsg() {
    TConsSitNFe pedido;
    pedido.tpAmb = FTpAmb;
    pedido.chNFe = FNFeChave;
    pedido.Versao = FPVersaoServico;
    FPDadosMsg = pedido.GerarXML();
}

void TNFeConsulta::DefinirDadosIntegrador() {
    TNFeWebService::DefinirDadosIntegrador();
    NomearMetodoIntegrador("NfeConsulta2Soap12");
}

bool TNFeConsulta::TratarResposta() {
    TRetConsSitNFe retorno(FPVersaoServico);
    FPRetWS = SepararResultado(FPRetornoWS, {"NfeConsultaNF2Result", "NfeConsultaNFResult", "nfeResultMsg"});
    VerificarSemResposta();
    retorno.XmlRetorno = ResultadoParaLeitura(FPRetWS);
    // Raised before the output fields are assigned, so an unreadable answer does not leave them
    // half updated.
    if (!retorno.LerXml()) throw EZORiDFeException("Não foi possível ler a resposta do webservice: " + retorno.Erro());

    Fversao = retorno.versao;
    FTpAmb = retorno.tpAmb;
    FverAplic = retorno.verAplic;
    FcStat = retorno.cStat;
    FXMotivo = retorno.xMotivo;
    FcUF = retorno.cUF;
    FDhResposta = retorno.dhRecbto;
    FPMsg = FXMotivo;

    bool cancelada = false;
    // A status above zero is taken as the sign that the answer carried a cancellation group.
    if (retorno.retCancNFe.cStat > 0) {
        FretCancNFe = retorno.retCancNFe;
        cancelada = true;
        FProtocolo = FretCancNFe.nProt;
        FDhRecbto = FretCancNFe.dhRecbto;
        FPMsg = retorno.xMotivo;
    }

    const TProcDFe& protocolo = retorno.protNFe;
    FprotNFe.PathNFe = protocolo.PathDFe;
    FprotNFe.PathRetConsReciNFe = protocolo.PathRetConsReciDFe;
    FprotNFe.PathRetConsSitNFe = protocolo.PathRetConsSitDFe;
    // FprotNFe keeps the protocol group of the answer even for a cancelled document; FProtocolo
    // and FDhRecbto are the ones that switch to the cancellation.
    CopiarProtocolo(protocolo, FprotNFe);
    FprotNFe.Versao = retorno.versao;
    FXMLprotNFe = retorno.XMLprotNFe;

    if (retorno.procEventoNFe.Count() > 0) {
        FprocEventoNFe = retorno.procEventoNFe;
        for (const TRetEventoNFeCollectionItem& evento : FprocEventoNFe)
            for (const TRetInfEventoCollectionItem& registro : evento.RetEventoNFe.retEvento) {
                const TRetInfEvento& r = registro.RetInfEvento;
                // Other events, such as a correction letter, stay in FprocEventoNFe without
                // affecting the document's state.
                if (r.tpEvento != TpcnTpEvento::teCancelamento && r.tpEvento != TpcnTpEvento::teCancSubst) continue;
                cancelada = true;
                // Later matches overwrite earlier ones, and this loop runs after the cancellation
                // group was read. A group with protocol 1 followed by cancellation events with
                // protocols 2 and 3 therefore ends with 3.
                FProtocolo = r.nProt;
                FDhRecbto = r.dhRegEvento;
                FPMsg = r.xMotivo;
            }
    }

    // The authorisation decides just when no cancellation was found, and an answer without a
    // protocol number leaves FProtocolo as it was.
    if (!cancelada && !protocolo.nProt.empty()) {
        FProtocolo = protocolo.nProt;
        FDhRecbto = protocolo.dhRecbto;
        FPMsg = protocolo.xMotivo;
    }

    const bool resultado = TZORiNFe::CstatProcessado(FcStat) || TZORiNFe::CstatCancelada(FcStat);
    // The output fields are already filled at this point, so a caller that gets false can still
    // read cStat and XMotivo; documents and files remain untouched.
    if (!resultado) return false;

    // Only complete event elements count: text around or between them is not an event.
    const std::vector<std::string> eventos = ElementosProcEventoNFe(retorno.XmlRetorno);
    if (FNotasFiscais.Count() > 0) {
        // When documents are loaded but none has this key, nothing is updated and the events are
        // not saved either; the branch below serves an empty collection.
        if (NotaFiscal* nota = NotaDaChave(FNotasFiscais, FNFeChave)) AtualizarDocumento(*nota, retorno, eventos);
    } else if (FExtrairEventos && FPConfiguracoesNFe.Arquivos().Salvar) {
        SalvarEventos(eventos);
    }
    return true;
}

void TNFeConsulta::AtualizarDocumento(NotaFiscal& Nota, const TRetConsSitNFe& Retorno,
                                      const std::vector<std::string>& Eventos) {
    const TGeralConfNFe& geral = FPConfiguracoesNFe.Geral();
    const TProcDFe& protocolo = Retorno.protNFe;
    const bool situacaoCancelada = TZORiNFe::CstatCancelada(Retorno.cStat);
    // Two separate grounds allow the update. For a cancelled document with AtualizarXMLCancelado
    // off, the first fails even if a protocol came, but a protocol whose own status counts as
    // processed still allows it through the second.
    const bool atualizar = (!Retorno.XMLprotNFe.empty() && !(situacaoCancelada && !geral.AtualizarXMLCancelado)) ||
                           TZORiNFe::CstatProcessado(protocolo.cStat);

    // The digest is compared before the document's protocol record is changed, and the check is
    // skipped for a document without a digest of its own.
    if (geral.ValidarDigest && !Nota.NFe().signature.DigestValue.empty()) ConferirDigest(Nota, protocolo.digVal, true);

    TProcNFe& registro = Nota.NFe().procNFe;
    if (atualizar && situacaoCancelada && geral.AtualizarXMLCancelado) {
        registro.cStat = Retorno.cStat;
        registro.tpAmb = Retorno.tpAmb;
        registro.verAplic = Retorno.verAplic;
        registro.chNFe = Retorno.chNFe;
        registro.dhRecbto = FDhRecbto;
        // Number and time come from the fields TratarResposta has settled, so a cancelled document
        // records its cancellation here, while digVal remains that of the authorisation.
        registro.nProt = FProtocolo;
        registro.digVal = protocolo.digVal;
        registro.xMotivo = Retorno.xMotivo;
        registro.Versao = Retorno.versao;
        // Generated after the record is filled, so that the new values are there when the text is
        // written.
        Nota.GerarXML();
    } else if (atualizar) {
        TGeradorOpcoes opcoes;
        AjustarOpcoes(opcoes);
        // The protocol goes in as the object model wrote it: double-quoted attributes, and
        // its texts (and any signature on it) exactly as the authority sent them.
        AnexarProtocoloDaConsulta(Nota, protocolo, Retorno.XMLprotNFe, Retorno.versao, FPVersaoServico, opcoes);
    } else {
        // With no update allowed, the situation code is recorded and the document's text is left
        // alone.
        registro.cStat = Retorno.cStat;
    }

    // Built after the branches above because MontarNFeDFe reads the document's text, which they
    // may have changed. It is set even when saving is off, so RetNFeDFe() can still be read.
    FRetNFeDFe = Eventos.empty() ? std::string() : MontarNFeDFe(Nota, Eventos);

    if (!atualizar || !FPConfiguracoesNFe.Arquivos().Salvar) return;
    TArquivosConfNFe& arquivos = FPConfiguracoesNFe.Arquivos();
    const TNFe& nfe = Nota.NFe();
    // The folder is dated by the emission when EmissaoPathNFe is on, otherwise by today.
    const std::string pasta = arquivos.GetPathNFe(arquivos.EmissaoPathNFe ? nfe.Ide.dEmi : TDateTime::Now(),
                                                  nfe.Emit.CNPJCPF, nfe.Emit.IE, nfe.Ide.modelo);
    if (!FRetNFeDFe.empty()) FPNFeOwner.Gravar(FNFeChave + "-NFeDFe.xml", FRetNFeDFe, pasta, true);
    SalvarNFeProcessada(FPNFeOwner, Nota);
    if (FExtrairEventos) SalvarEventos(Eventos);
}

std::string TNFeConsulta::MontarNFeDFe(const NotaFiscal& Nota, const std::vector<std::string>& Eventos) const {
    // The declaration is removed because the text goes inside another document, which writes its
    // own at the start.
    const std::string documento = RemoverDeclaracaoXML(Nota.XMLOriginal());
    std::string conteudo = ConteudoDoElemento(documento, "</nfeProc>");
    // A document with no nfeProc wrapper goes in whole; a wrapped one contributes what lies
    // inside, normally the NFe and its protNFe.
    if (documento.find("<nfeProc") == std::string::npos) conteudo = documento;
    std::string eventos;
    for (const std::string& evento : Eventos) eventos += evento;
    return std::string(kDeclaracaoUTF8) + "<NFeDFe><procNFe versao=\"" + Fversao + "\">" + conteudo +
           "</procNFe><procEventoNFe versao=\"" + Fversao + "\">" + eventos + "</procEventoNFe></NFeDFe>";
}

void TNFeConsulta::SalvarEventos(const std::vector<std::string>& Eventos) {
    TArquivosConfNFe& arquivos = FPConfiguracoesNFe.Arquivos();
    for (const std::string& evento : Eventos) {
        // The event keeps the version of its own layout: the answer's is the query's.
        std::string versao = VersaoDoElemento(evento);
        // Events whose start tag gives no version fall back on the answer's, so Fversao must be
        // set before this method runs.
        if (versao.empty()) versao = Fversao;
        // The start tag is written anew with the version and namespace, and the content between
        // the tags is copied unchanged.
        const std::string texto = "<procEventoNFe versao=\"" + versao + "\" xmlns=\"" + FPNFeOwner.GetNameSpaceURI() +
                                  "\">" + ConteudoDoElemento(evento, kFimEvento) + std::string(kFimEvento);
        // Names and folders come from the answer: only digits of the expected length go in.
        const std::size_t id = evento.find("Id=");
        // In Id="ID110111... the six characters Id="ID are skipped, and the next 52 are taken as
        // the identifier.
        std::string identificador =
            id == std::string::npos ? std::string() : evento.substr(id + kAntesDoIdEvento, kDigitosIdEvento);
        if (!NomeSeguroDaResposta(identificador, kDigitosIdEvento))
            identificador = TDateTime::Now().Format("YYYYMMDDhhnnss");
        std::string cnpj = TextoDaTag(evento, "CNPJ");
        // Fourteen digits make a CNPJ and eleven a CPF; another length is dropped, and the folder
        // is then asked for with an empty owner.
        if (!NomeSeguroDaResposta(cnpj, 14) && !NomeSeguroDaResposta(cnpj, 11)) cnpj.clear();
        bool ok = false;
        const TpcnTpEvento tipo = StrToTpEventoNFe(ok, TextoDaTag(evento, "tpEvento"));
        FPNFeOwner.Gravar(identificador + "-procEventoNFe.xml", texto, arquivos.GetPathEvento(tipo, cnpj), true);
    }
}

// Recebimento and Protocolo show the values that decided the state, so a cancelled document logs
// its cancellation, whereas the digest is taken from FprotNFe.
std::string TNFeConsulta::GerarMsgLog() {
    TLinhasDeLog log;
    log("Versão Layout", Fversao)("Identificador", FNFeChave)("Ambiente", TpAmbToStr(FTpAmb));
    log("Versão Aplicativo", FverAplic)("Status Código", FcStat)("Status Descrição", FXMotivo);
    log("UF", CUFtoUF(FcUF))("Chave Acesso", FNFeChave)("Recebimento", DataHoraDoLog(FDhRecbto));
    log("Protocolo", FProtocolo)("Digest Value", FprotNFe.digVal);
    return log.Texto();
}

// FcUF holds the key's state once DefinirURL has run and the answer's cUF after TratarResposta.
std::string TNFeConsulta::GerarUFSoap() { return "<cUF>" + std::to_string(FcUF) + "</cUF>"; }

std::string TNFeConsulta::GerarPrefixoArquivo() { return Trim(FNFeChave); }

}  // namespace zori
