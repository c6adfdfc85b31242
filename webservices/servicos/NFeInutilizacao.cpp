/*
 * Asks the authority to void a range of document numbers and turns the answer into fields and a
 * processed document. DefinirURL has to run before DefinirDadosMsg, because the layout version it
 * settles is written into the request and later into the wrapper. DefinirDadosMsg also sets the
 * identifier from which the saved file takes its name. TratarResposta copies the reply and passes
 * 102 and 563 on to MontarProcInutNFe, which joins the signed request to the answer.
 */
#include "webservices/servicos/NFeInutilizacao.h"

#include <filesystem>

#include "component/VersaoTexto.h"
#include "platform/Charset.h"
#include "platform/StrUtils.h"
#include "platform/TextoXMLDocumento.h"
#include "webservices/integrador/ZORiIntegrador.h"
#include "webservices/mensagens/RespostaSoap.h"
#include "webservices/servicos/LinhasDeLog.h"

namespace zori {
namespace {

// Counted in characters after trimming, not in bytes: "Erro de número" takes 15 bytes in UTF-8 but
// has 14 characters, so it is refused.
constexpr std::size_t kMinimoJustificativa = 15;
constexpr int kInutilizacaoHomologada = 102;

// Whether the file holds a processed voiding the authority accepted.
bool GuardaInutilizacaoHomologada(const std::filesystem::path& Arquivo) {
    // With an error_code the test reports a missing or unreachable path as false instead of
    // throwing. A file that cannot be read as a voiding also gives false, so the caller is then
    // free to write over it.
    std::error_code erro;
    if (!std::filesystem::is_regular_file(Arquivo, erro)) return false;
    TinutNFe guardada;
    return guardada.LerXML(Arquivo.string()) && guardada.RetInutNFe.cStat == kInutilizacaoHomologada;
}

}  // namespace

TNFeInutilizacao::TNFeInutilizacao(TZORiNFe& AOwner) : TNFeWebService(AOwner) { Clear(); }

void TNFeInutilizacao::SetJustificativa(std::string_view Value) {
    const std::string justificativa = Trim(Value);
    if (justificativa.empty())
        GerarException("Informar uma Justificativa para Inutilização de numeração da Nota Fiscal Eletronica");
    else if (CodePointCount(justificativa) < kMinimoJustificativa)
        GerarException(
            "A Justificativa para Inutilização de numeração da Nota Fiscal Eletronica deve ter no minimo 15 caracteres");
    // Reached with a refused value too when GerarException returns instead of raising. When it
    // raises, the earlier justification stays.
    FJustificativa = justificativa;
}

std::string TNFeInutilizacao::GerarPathPorCNPJ() const {
    TArquivosConfNFe& arquivos = FPConfiguracoesNFe.Arquivos();
    return arquivos.GetPathInu(arquivos.SepararPorCNPJ ? OnlyNumber(FCNPJ) : std::string());
}

void TNFeInutilizacao::Clear() {
    TNFeWebService::Clear();
    FPStatus = TStatusZORiNFe::stNFeInutilizacao;
    FPLayout = TLayOut::LayNfeInutilizacao;
    FPArqEnv = "ped-inu";
    FPArqResp = "inu";
    FverAplic.clear();
    FxMotivo.clear();
    Fversao.clear();
    FProtocolo.clear();
    FXML_ProcInutNFe.clear();
    FcStat = 0;
    FdhRecbto = {};
    // Until an answer is read, the environment and state shown are the configured ones;
    // TratarResposta replaces them with those of the reply.
    FTpAmb = FPConfiguracoesNFe.WebServices().Ambiente;
    FcUF = FPConfiguracoesNFe.WebServices().UFCodigo();
}

TpcnModeloDF TNFeInutilizacao::ModeloDoPedido() const {
    bool ok = false;
    const TpcnModeloDF modelo = StrToModeloDF(ok, std::to_string(FModelo));
    if (!ok) throw EZORiNFeException("Modelo Inválido: " + std::to_string(FModelo));
    return modelo;
}

void TNFeInutilizacao::DefinirURL() {
    // Emptied before the model is checked, so an invalid model raises without leaving the address
    // of an earlier exchange behind.
    FPVersaoServico.clear();
    FPURL.clear();
    const TpcnModeloDF modelo = ModeloDoPedido();
    double versao = VersaoDFToDbl(FPConfiguracoesNFe.Geral().VersaoDF);
    const TWebServicesConf& webServices = FPConfiguracoesNFe.WebServices();
    FPNFeOwner.LerServicoDeParams(ModeloDFToPrefixo(modelo), webServices.UF(), webServices.Ambiente,
                                  LayOutToServico(TLayOut::LayNfeInutilizacao), versao, FPURL, FPServico, FPSoapAction);
    // This text becomes the versao of both inutNFe and ProcInutNFe, so they agree with the service
    // that was looked up.
    FPVersaoServico = VersaoComDuasCasas(versao);
}

void TNFeInutilizacao::DefinirServicoEAction() {
    const TGeralConfNFe& geral = FPConfiguracoesNFe.Geral();
    if (geral.VersaoDF >= TpcnVersaoDF::ve400) {
        // The services table's names, when it gives them.
        if (FPServico.empty()) FPServico = GetUrlWsd() + "NFeInutilizacao4";
        if (FPSoapAction.empty()) FPSoapAction = FPServico + "/nfeInutilizacaoNF";
        return;
    }
    // Below 4.00, state 29 has its own service name for a normally issued NF-e in layout 3.10.
    // There a service name already found is kept and only the action is rebuilt from it; in the
    // other cases below 4.00 both are overwritten.
    const bool bahia310 = FPConfiguracoesNFe.WebServices().UFCodigo() == 29 &&
                          ModeloDoPedido() == TpcnModeloDF::moNFe && geral.VersaoDF == TpcnVersaoDF::ve310 &&
                          geral.FormaEmissao == TpcnTipoEmissao::teNormal;
    if (bahia310) {
        if (FPServico.empty()) FPServico = GetUrlWsd() + "NfeInutilizacao";
        FPSoapAction = FPServico + "/NfeInutilizacao";
    } else {
        FPServico = GetUrlWsd() + "NfeInutilizacao2";
        FPSoapAction = FPServico;
    }
}

void TNFeInutilizacao::DefinirDadosMsg() {
    const TWebServicesConf& webServices = FPConfiguracoesNFe.WebServices();
    TinutNFe pedido;
    pedido.tpAmb = webServices.Ambiente;
    pedido.cUF = webServices.UFCodigo();
    pedido.ano = FAno;
    pedido.CNPJ = FCNPJ;
    pedido.modelo = FModelo;
    pedido.serie = FSerie;
    pedido.nNFIni = FNumeroInicial;
    pedido.nNFFin = FNumeroFinal;
    pedido.xJust = FJustificativa;
    pedido.Versao = FPVersaoServico;
    const std::string xml = pedido.GerarXML();
    // Nothing in this method assigns FPDadosMsg: signing leaves the request there, and
    // MontarProcInutNFe reads it back from there.
    AssinarXML(ConverteXMLtoUTF8(xml), "inutNFe", "infInut", "Falha ao assinar Inutilização Nota Fiscal Eletrônica ");
    // Read after the XML has been generated and signed. If signing raises, FID still holds the
    // identifier of the previous exchange.
    FID = pedido.IDInutilizacao;
}

void TNFeInutilizacao::DefinirDadosIntegrador() {
    TNFeWebService::DefinirDadosIntegrador();
    NomearMetodoIntegrador("NfeInutilizacao2Soap12");
}

bool TNFeInutilizacao::TratarResposta() {
    // The result element has a different name from one service version to another, so each
    // accepted name is listed.
    FPRetWS = SepararResultado(FPRetornoWS, {"nfeInutilizacaoNF2Result", "nfeInutilizacaoNFResult", "nfeResultMsg"});
    VerificarSemResposta();
    TRetInutNFe resposta;
    resposta.XmlRetorno = ResultadoParaLeitura(FPRetWS);
    // An unreadable answer raises before any field is copied, so no mixture of old and new values
    // can result.
    if (!resposta.LerXml())
        throw EZORiDFeException("Não foi possível ler a resposta do webservice: " + resposta.Erro());

    Fversao = resposta.versao;
    FTpAmb = resposta.tpAmb;
    FverAplic = resposta.verAplic;
    FcStat = resposta.cStat;
    FxMotivo = resposta.xMotivo;
    FcUF = resposta.cUF;
    FdhRecbto = resposta.dhRecbto;
    FProtocolo = resposta.nProt;
    FPMsg = FxMotivo;
    // FcStat must be set by now, because MontarProcInutNFe consults it to decide whether a saved
    // file may be replaced.
    if (FcStat == 102 || FcStat == 563) MontarProcInutNFe(resposta.XmlRetorno);
    return FcStat == 102;
}

void TNFeInutilizacao::MontarProcInutNFe(const std::string& Resposta) {
    // One declaration for the whole: the signed request and the answer lose their own, and
    // an answer that came escaped goes in as the XML it stands for.
    FXML_ProcInutNFe = std::string(kDeclaracaoUTF8) + "<ProcInutNFe versao=\"" + FPVersaoServico + "\" xmlns=\"" +
                       FPNFeOwner.GetNameSpaceURI() + "\">" + TrimLeft(RemoverDeclaracaoXML(FPDadosMsg)) +
                       TrimLeft(RemoverDeclaracaoXML(Resposta)) + "</ProcInutNFe>";
    const std::string pasta = GerarPathPorCNPJ();
    // The name depends only on the digits of FID, so a repeated request with the same identifier
    // leads to the same file. That is what makes the check below necessary.
    const std::string nome = GerarPrefixoArquivo() + "-procInutNFe.xml";
    // Set before the check and whether or not saving is on, so a filled FNomeArquivo does not
    // prove that a file exists.
    FNomeArquivo = (std::filesystem::path(pasta) / nome).string();
    // The file of an accepted voiding is the only place its protocol may still be, when its
    // answer came and was not recorded: a later refusal of the same range (563) never
    // replaces it.
    if (FcStat != kInutilizacaoHomologada && GuardaInutilizacaoHomologada(FNomeArquivo)) return;
    if (FPConfiguracoesNFe.Arquivos().Salvar) FPNFeOwner.Gravar(nome, FXML_ProcInutNFe, pasta, true);
}

std::string TNFeInutilizacao::GerarMsgLog() {
    TLinhasDeLog log;
    log("Versão Layout", Fversao)("Ambiente", TpAmbToStr(FTpAmb))("Versão Aplicativo", FverAplic);
    log("Status Código", FcStat)("Status Descrição", FxMotivo)("UF", CUFtoUF(FcUF));
    log("Recebimento", DataHoraDoLog(FdhRecbto));
    return log.Texto();
}

std::string TNFeInutilizacao::GerarPrefixoArquivo() { return Trim(OnlyNumber(FID)); }

}  // namespace zori
