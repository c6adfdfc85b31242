/*
 * Asks the authority what became of a batch, by its receipt number, and stores the answer.
 * TNFeConsultaRecibo builds the request and copies the reply into the fields its two services
 * share. TNFeRetRecepcao repeats the query while the reply says 105 and, on 104, matches the
 * protocols to the documents of the collection; TNFeRecibo asks once and leaves the documents
 * alone. FNFeRetorno holds the parsed reply and Clear replaces it, so results have to be read
 * before the next exchange.
 */
#include "webservices/servicos/NFeRetRecepcao.h"

#include <algorithm>
#include <thread>

#include "platform/StrUtils.h"
#include "webservices/integrador/ZORiIntegrador.h"
#include "webservices/mensagens/RespostaSoap.h"

namespace zori {
namespace {

using std::chrono::milliseconds;

constexpr std::size_t kDigitosRecibo = 15;
// Floor for the pause between repeated queries: a configured 300 ms becomes 1000, while 5000 stays
// 5000.
constexpr milliseconds kIntervaloMinimo{1000};

}  // namespace

// ---- What both queries share ---------------------------------------------------------------

TNFeConsultaRecibo::TNFeConsultaRecibo(TZORiNFe& AOwner, TNotasFiscais& ANotasFiscais)
    : TNFeServicoLote(AOwner, ANotasFiscais), FNFeRetorno(std::make_unique<TRetConsReciDFe>()) {}

std::string TNFeConsultaRecibo::Recibo() const { return Trim(FRecibo); }

// FRecibo is left as it is, because Clear also runs at the start of a repeated query, which still
// needs the number.
void TNFeConsultaRecibo::Clear() {
    TNFeWebService::Clear();
    FPArqEnv = "ped-rec";
    FPArqResp = "pro-rec";
    Fversao.clear();
    FverAplic.clear();
    FxMotivo.clear();
    FxMsg.clear();
    FcStat = 0;
    FcMsg = 0;
    FTpAmb = FPConfiguracoesNFe.WebServices().Ambiente;
    FcUF = FPConfiguracoesNFe.WebServices().UFCodigo();
}

TLayOut TNFeConsultaRecibo::LayoutDoLote(bool EhAutorizacao) const {
    return EhAutorizacao ? TLayOut::LayNfeRetAutorizacao : TLayOut::LayNfeRetRecepcao;
}

void TNFeConsultaRecibo::DefinirServicoEAction() {
    if (FPLayout == TLayOut::LayNfeRetRecepcao) {
        FPServico = GetUrlWsd() + "NfeRetRecepcao2";
        FPSoapAction = FPServico;
    } else if (FVersaoDF < TpcnVersaoDF::ve400) {
        FPServico = GetUrlWsd() + "NfeRetAutorizacao";
        FPSoapAction = FPServico;
    } else {
        // The services table's names, when it gives them.
        if (FPServico.empty()) FPServico = GetUrlWsd() + "NFeRetAutorizacao4";
        if (FPSoapAction.empty()) FPSoapAction = FPServico + "/nfeRetAutorizacaoLote";
    }
}

void TNFeConsultaRecibo::DefinirDadosMsg() {
    TConsReciDFe pedido(FPVersaoServico, "NFe", "xmlns=\"" + FPNFeOwner.GetNameSpaceURI() + "\"");
    pedido.tpAmb = FTpAmb;
    pedido.nRec = Recibo();
    AjustarOpcoes(pedido.Gerador.Opcoes);
    // A receipt number of another form is an alert, not a reason to keep the query back.
    pedido.GerarXML();
    FPDadosMsg = pedido.Gerador.ArquivoFormatoXML;
}

void TNFeConsultaRecibo::DefinirDadosIntegrador() {
    TNFeWebService::DefinirDadosIntegrador();
    NomearMetodoIntegrador("NfeRetAutorizacaoLote12");
}

void TNFeConsultaRecibo::LerRetConsReci() {
    FPRetWS = SepararResultado(FPRetornoWS, {"nfeRetAutorizacaoResult", "nfeRetAutorizacaoLoteResult", "nfeResultMsg",
                                             "nfeRetRecepcao2Result"});
    VerificarSemResposta();
    TRetConsReciDFe& retorno = *FNFeRetorno;
    retorno.Leitor.Arquivo = ResultadoParaLeitura(FPRetWS);
    if (!retorno.LerXML()) throw EZORiDFeException("Não foi possível ler a resposta do webservice: retConsReciNFe");
    Fversao = retorno.versao;
    FTpAmb = retorno.tpAmb;
    FverAplic = retorno.verAplic;
    FcStat = retorno.cStat;
    FcUF = retorno.cUF;
    FxMotivo = retorno.xMotivo;
    FcMsg = retorno.cMsg;
    FxMsg = retorno.xMsg;
    FPMsg = FxMotivo;
}

// Takes the values from FNFeRetorno, since TratarRespostaFinal puts the first document's status
// and reason in FcStat and FxMotivo.
TLinhasDeLog TNFeConsultaRecibo::LinhasComuns() const {
    const TRetConsReciDFe& retorno = *FNFeRetorno;
    TLinhasDeLog log;
    log("Versão Layout", retorno.versao)("Ambiente", TpAmbToStr(retorno.tpAmb))("Versão Aplicativo", retorno.verAplic);
    log("Recibo", retorno.nRec)("Status Código", retorno.cStat)("Status Descrição", retorno.xMotivo);
    log("UF", CUFtoUF(retorno.cUF));
    return log;
}

// ---- The query that follows a batch to its end -----------------------------------------------

TNFeRetRecepcao::TNFeRetRecepcao(TZORiNFe& AOwner, TNotasFiscais& ANotasFiscais)
    : TNFeConsultaRecibo(AOwner, ANotasFiscais), Aguardar([](milliseconds ms) { std::this_thread::sleep_for(ms); }) {
    // Clear walks the old reply's protocols, which works here because the base constructor has
    // already created an empty reply.
    Clear();
}

// Runs before each query, repeats included. The old protocols are read to find the documents they
// went to, so FNFeRetorno may be replaced only after the loop. Documents the old reply did not
// name keep their protocol data.
void TNFeRetRecepcao::Clear() {
    TNFeConsultaRecibo::Clear();
    FPStatus = TStatusZORiNFe::stNFeRetRecepcao;
    FPLayout = TLayOut::LayNfeRetRecepcao;
    // A document keeps no protocol of an answer that is being replaced.
    for (const TProtDFeCollectionItem& protocolo : FNFeRetorno->ProtDFe) {
        const std::string chave = OnlyNumber(protocolo.chDFe);
        for (std::size_t i = 0; i < FNotasFiscais.Count(); ++i) {
            if (FNotasFiscais[i].NumID() != chave) continue;
            TProcNFe& registro = FNotasFiscais[i].NFe().procNFe;
            registro.verAplic.clear();
            registro.chNFe.clear();
            registro.dhRecbto = {};
            registro.nProt.clear();
            registro.digVal.clear();
            registro.cStat = 0;
            registro.xMotivo.clear();
            registro.cMsg = 0;
            registro.xMsg.clear();
        }
    }
    FNFeRetorno = std::make_unique<TRetConsReciDFe>("NFe");
}

// Waits AguardarConsultaRet, queries once, then repeats while the reply is 105. Tentativas counts
// the repeats alone: with 5 there are at most 6 queries. A batch still at 105 after the last one
// gives false, and the documents get no protocol.
bool TNFeRetRecepcao::Executar() {
    FPNFeOwner.SetStatus(TStatusZORiNFe::stNFeRetRecepcao);
    // The component is idle again however the queries end.
    struct TVoltaAoOcioso {
        TZORiNFe& nfe;
        // FinalizarServico does this for one exchange; the destructor also covers an exception
        // raised outside it, as in TratarRespostaFinal.
        ~TVoltaAoOcioso() { nfe.SetStatus(TStatusZORiNFe::stIdle); }
    } volta{FPNFeOwner};

    const TWebServicesConf& webServices = FPConfiguracoesNFe.WebServices();
    Aguardar(milliseconds(webServices.AguardarConsultaRet));
    const milliseconds intervalo = std::max(kIntervaloMinimo, milliseconds(webServices.IntervaloTentativas()));
    bool emProcessamento = TNFeConsultaRecibo::Executar();
    for (int repeticoes = 0; emProcessamento && repeticoes < webServices.Tentativas(); ++repeticoes) {
        Aguardar(intervalo);
        emProcessamento = TNFeConsultaRecibo::Executar();
    }
    return FNFeRetorno->cStat == 104 && TratarRespostaFinal();
}

// True means still processing, not success: Executar uses it as the condition for another query.
bool TNFeRetRecepcao::TratarResposta() {
    LerRetConsReci();
    return FcStat == 105;
}

// Files the protocols in their documents, then reports over the whole collection. One confirmed
// document is enough for true, so a caller has to look at FPMsg to learn of others that were not.
bool TNFeRetRecepcao::TratarRespostaFinal() {
    const TProtDFeCollection& protocolos = FNFeRetorno->ProtDFe;
    if (protocolos.Count() > 0) FPMsg = FxMotivo = protocolos[0].xMotivo;

    TGeradorOpcoes opcoes;
    AjustarOpcoes(opcoes);
    for (const TProtDFeCollectionItem& protocolo : protocolos) {
        NotaFiscal* nota = NotaDaChave(FNotasFiscais, protocolo.chDFe);
        if (nota == nullptr) continue;
        if (FPConfiguracoesNFe.Geral().ValidarDigest) ConferirDigest(*nota, protocolo.digVal, false);
        if (TZORiNFe::CstatProcessado(protocolo.cStat))
            MontarNFeProc(*nota, nota->XMLAssinado(), protocolo.XMLprotDFe, FPVersaoServico, opcoes);
        // Copied whatever the status, so a refused document also receives its protocol's data;
        // saving comes after, when the document already carries it.
        CopiarProtocolo(protocolo, nota->NFe().procNFe);
        if (TZORiNFe::CstatProcessado(protocolo.cStat)) SalvarNFeProcessada(FPNFeOwner, *nota);
    }

    bool algumaConfirmada = false;
    std::string naoConfirmadas;
    for (std::size_t i = 0; i < FNotasFiscais.Count(); ++i) {
        const NotaFiscal& nota = FNotasFiscais[i];
        if (nota.Confirmada()) {
            algumaConfirmada = true;
            continue;
        }
        // Document 12 with status 204 gives a line that starts "12->204-" and ends with its
        // message.
        naoConfirmadas +=
            std::to_string(nota.NFe().Ide.nNF) + "->" + std::to_string(nota.cStat()) + "-" + nota.Msg() + "\r\n";
    }
    if (!naoConfirmadas.empty()) FPMsg = "Nota(s) não confirmadas:\r\n" + naoConfirmadas;

    if (protocolos.Count() > 0) {
        FChaveNFe = protocolos[0].chDFe;
        FProtocolo = protocolos[0].nProt;
        // With a batch status of 104 and a first protocol of 100, FcStat ends as 100; FNFeRetorno
        // still holds 104.
        FcStat = protocolos[0].cStat;
    }
    return algumaConfirmada;
}

std::string TNFeRetRecepcao::GerarMsgLog() {
    TLinhasDeLog log = LinhasComuns();
    log("cMsg", FNFeRetorno->cMsg)("xMsg", FNFeRetorno->xMsg);
    return log.Texto();
}

// A receipt that NomeSeguroDaResposta does not accept stays out of the file name, and the base's
// prefix is used.
std::string TNFeRetRecepcao::GerarPrefixoArquivo() {
    return NomeSeguroDaResposta(Recibo(), kDigitosRecibo) ? Recibo() : TNFeConsultaRecibo::GerarPrefixoArquivo();
}

// ---- One plain query ------------------------------------------------------------------------

TNFeRecibo::TNFeRecibo(TZORiNFe& AOwner, TNotasFiscais& ANotasFiscais) : TNFeConsultaRecibo(AOwner, ANotasFiscais) {
    Clear();
}

void TNFeRecibo::Clear() {
    TNFeConsultaRecibo::Clear();
    FPStatus = TStatusZORiNFe::stNFeRecibo;
    FPLayout = TLayOut::LayNfeRetRecepcao;
    FNFeRetorno = std::make_unique<TRetConsReciDFe>("NFe");
}

// Here true means the batch is done (104); a 105 gives false and is not asked again.
bool TNFeRecibo::TratarResposta() {
    LerRetConsReci();
    return FcStat == 104;
}

std::string TNFeRecibo::GerarMsgLog() { return LinhasComuns().Texto(); }

}  // namespace zori
