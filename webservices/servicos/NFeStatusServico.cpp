/*
 * Asks the authority whether its services are running and keeps the answer. DefinirServicoEAction
 * names the service for the configured layout, DefinirDadosMsg writes the consStatServ message,
 * and TratarResposta reads the reply into FRetorno, which the accessors and the log use. Version,
 * state and environment come from the configuration, as no document is involved. The reply can
 * also change that configuration: its average time may become the wait before a receipt query.
 */
#include "webservices/servicos/NFeStatusServico.h"

#include <cmath>

#include "platform/StrUtils.h"
#include "platform/TimeZoneConf.h"
#include "webservices/integrador/ZORiIntegrador.h"
#include "webservices/mensagens/RespostaSoap.h"
#include "webservices/xml/FilhosXml.h"

namespace zori {
namespace {

std::string DataHoraOuVazio(TDateTime d) { return d.IsEmpty() ? std::string() : d.Format("DD/MM/YYYY hh:nn:ss"); }

}  // namespace

// ---- Request -------------------------------------------------------------------------------

TConsStatServ::TConsStatServ(std::string_view AVersao, std::string_view ANameSpace, std::string_view AtagGrupoMsg,
                             bool AGerarcUF)
    : Versao(AVersao), NameSpace(ANameSpace), tagGrupoMsg(AtagGrupoMsg), GerarcUF(AGerarcUF) {}

std::string TConsStatServ::GerarXML() const {
    std::string xml = "<consStatServ" + tagGrupoMsg + " " + NameSpace + " versao=\"" + Versao + "\">";
    xml += "<tpAmb>" + TpAmbToStr(tpAmb) + "</tpAmb>";
    // The schema fixes the order tpAmb, cUF, xServ, so this optional part cannot move to the end.
    if (GerarcUF) xml += "<cUF>" + std::to_string(cUF) + "</cUF>";
    xml += "<xServ>STATUS</xServ>";
    xml += "</consStatServ" + tagGrupoMsg + ">";
    return xml;
}

std::string TConsStatServ::ObterNomeArquivo() const {
    return TDateTime::Now().Format("YYYYMMDDhhnnss") + "-ped-sta.xml";
}

// ---- Reply ---------------------------------------------------------------------------------

bool TRetConsStatServ::LerXml() {
    return LerResposta(XmlRetorno, FErro, [this](const TZORiXmlNode& raiz) {
        const TFilhosXml ler(raiz);
        versao = ler.Atributo("versao");
        tpAmb = ler.Ambiente();
        verAplic = ler.Texto("verAplic");
        cStat = ler.Inteiro("cStat");
        xMotivo = ler.Texto("xMotivo");
        cUF = ler.Inteiro("cUF");
        dhRecbto = ler.DataHora("dhRecbto");
        tMed = ler.Inteiro("tMed");
        dhRetorno = ler.DataHora("dhRetorno");
        xObs = ler.Texto("xObs");
        return true;
    });
}

// ---- Service -------------------------------------------------------------------------------

TDateTime AjustarRecebimentoSVRS(std::string_view URL, TDateTime dhRecbto, int cUF, TDateTime Agora) {
    if (dhRecbto.IsEmpty() || !ContainsText(URL, kHostSVRS)) return dhRecbto;
    // The date values count in days, so fifty minutes are 50/1440, about 0.0347.
    constexpr double kCinquentaMinutos = 50.0 / (24 * 60);
    // At 14:00 a reply of 14:40 is 40 minutes off and stays; one of 15:00 is 60 off and becomes
    // 14:00, unless the state is on summer time. The distance counts in both directions.
    if (std::fabs(dhRecbto.Value() - Agora.Value()) <= kCinquentaMinutos) return dhRecbto;
    if (HorarioDeVeraoNaUF(CUFtoUF(cUF), Agora)) return dhRecbto;
    return dhRecbto.AddSeconds(-3600);
}

TNFeStatusServico::TNFeStatusServico(TZORiNFe& AOwner) : TNFeWebService(AOwner) { Clear(); }

void TNFeStatusServico::Clear() {
    TNFeWebService::Clear();
    FPStatus = TStatusZORiNFe::stNFeStatusServico;
    FPLayout = TLayOut::LayNfeStatusServico;
    FPArqEnv = "ped-sta";
    FPArqResp = "sta";
    FRetorno = {};
    FRetorno.tpAmb = FPConfiguracoesNFe.WebServices().Ambiente;
    FRetorno.cUF = FPConfiguracoesNFe.WebServices().UFCodigo();
}

void TNFeStatusServico::DefinirServicoEAction() {
    const TGeralConfNFe& geral = FPConfiguracoesNFe.Geral();
    // Names from the table win here, and the return keeps the older names below from replacing
    // them.
    if (geral.VersaoDF >= TpcnVersaoDF::ve400) {
        // The services table's names, when it gives them.
        if (FPServico.empty()) FPServico = GetUrlWsd() + "NFeStatusServico4";
        if (FPSoapAction.empty()) FPSoapAction = FPServico + "/nfeStatusServicoNF";
        return;
    }
    // Bahia (29) has its own service name for model 55 in layout 3.10 under normal emission. If
    // one of the four conditions fails, NfeStatusServico2 is used and the action equals the
    // service name.
    const bool bahia310 = FPConfiguracoesNFe.WebServices().UFCodigo() == 29 && geral.ModeloDF == TpcnModeloDF::moNFe &&
                          geral.VersaoDF == TpcnVersaoDF::ve310 && geral.FormaEmissao == TpcnTipoEmissao::teNormal;
    if (bahia310) {
        FPServico = GetUrlWsd() + "NfeStatusServico";
        FPSoapAction = FPServico + "/NfeStatusServicoNF";
    } else {
        FPServico = GetUrlWsd() + "NfeStatusServico2";
        FPSoapAction = FPServico;
    }
}

void TNFeStatusServico::DefinirDadosMsg() {
    // The final true puts cUF in the message.
    TConsStatServ pedido(FPVersaoServico, "xmlns=\"" + FPNFeOwner.GetNameSpaceURI() + "\"", "", true);
    pedido.tpAmb = FPConfiguracoesNFe.WebServices().Ambiente;
    pedido.cUF = FPConfiguracoesNFe.WebServices().UFCodigo();
    FPDadosMsg = pedido.GerarXML();
}

void TNFeStatusServico::DefinirDadosIntegrador() {
    TNFeWebService::DefinirDadosIntegrador();
    NomearMetodoIntegrador("NfeStatusServico2Soap12");
}

bool TNFeStatusServico::TratarResposta() {
    FPRetWS = SepararResultado(FPRetornoWS, {"nfeStatusServicoNF2Result", "NfeStatusServicoNFResult", "nfeResultMsg"});
    VerificarSemResposta();
    // Read into a local object, so that an unreadable reply raises with FRetorno still as Clear
    // left it, which is then what the log shows.
    TRetConsStatServ resposta;
    resposta.XmlRetorno = ResultadoParaLeitura(FPRetWS);
    if (!resposta.LerXml())
        throw EZORiDFeException("Não foi possível ler a resposta do webservice: " + resposta.Erro());

    FRetorno = resposta;
    // The state in the reply, not the configured one, decides on summer time.
    FRetorno.dhRecbto = AjustarRecebimentoSVRS(FPURL, resposta.dhRecbto, resposta.cUF, TDateTime::Now());
    FPMsg = FRetorno.xMotivo + "\r\n" + FRetorno.xObs;

    TWebServicesConf& webServices = FPConfiguracoesNFe.WebServices();
    // tMed is in seconds and the wait in milliseconds: 2 becomes 2000. The setting belongs to the
    // component, so a later TNFeRetRecepcao::Executar on it waits that long before its first
    // query. The status in the reply makes no difference here.
    if (webServices.AjustaAguardaConsultaRet)
        webServices.AguardarConsultaRet = static_cast<unsigned>(FRetorno.tMed) * 1000;
    return FRetorno.cStat == 107;
}

// Recebimento shows the time after the SVRS adjustment, since FRetorno is the source.
std::string TNFeStatusServico::GerarMsgLog() {
    std::string log;
    const auto linha = [&log](std::string_view rotulo, std::string_view valor) {
        log += std::string(rotulo) + std::string(valor) + "\r\n";
    };
    linha("Versão Layout: ", FRetorno.versao + " ");
    linha("Ambiente: ", TpAmbToStr(FRetorno.tpAmb));
    linha("Versão Aplicativo: ", FRetorno.verAplic + " ");
    linha("Status Código: ", std::to_string(FRetorno.cStat));
    linha("Status Descrição: ", FRetorno.xMotivo);
    linha("UF: ", CUFtoUF(FRetorno.cUF));
    linha("Recebimento: ", DataHoraOuVazio(FRetorno.dhRecbto));
    linha("Tempo Médio: ", std::to_string(FRetorno.tMed));
    linha("Retorno: ", DataHoraOuVazio(FRetorno.dhRetorno));
    linha("Observação: ", FRetorno.xObs);
    return log;
}

// The exception is ignored: whatever failed, the text is the same.
std::string TNFeStatusServico::GerarMsgErro(const std::exception&) {
    return "WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.";
}

}  // namespace zori
