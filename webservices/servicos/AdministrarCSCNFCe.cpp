/*
 * Writes the CSC administration request as XML and reads the answer back into fields and a list of
 * dadosCsc pairs. The service copies its own input fields into a short-lived request object, and
 * the base class's Executar carries the resulting text through envelope, sending and saving. One
 * reply object, replaced at each Clear, holds the last answer for TratarResposta, for the log text
 * and for the caller. Since Clear also runs in the constructor, that object exists before any step
 * reads it.
 */
#include "webservices/servicos/AdministrarCSCNFCe.h"

#include "platform/StrUtils.h"
#include "webservices/mensagens/RespostaSoap.h"
#include "webservices/xml/FilhosXml.h"

namespace zori {

// ---- Request -------------------------------------------------------------------------------

std::string TAdmCSCNFCe::GerarXML() const {
    std::string xml = "<admCscNFCe xmlns=\"" + std::string(kNameSpaceNFe) + "\" versao=\"" + Versao + "\">";
    xml += "<tpAmb>" + TpAmbToStr(tpAmb) + "</tpAmb>";
    xml += "<indOp>" + IndOperacaoToStr(indOP) + "</indOp>";
    xml += "<raizCNPJ>" + raizCNPJ + "</raizCNPJ>";
    // A revocation alone names a CSC; for other operations idCsc and codigoCsc are ignored even
    // when filled. The id is padded to six digits, so 1 goes out as 000001.
    if (indOP == TpcnIndOperacao::ioRevogaCSC)
        xml += "<dadosCsc><idCsc>" + IntToStrZero(idCsc, 6) + "</idCsc><codigoCsc>" + codigoCsc +
               "</codigoCsc></dadosCsc>";
    xml += "</admCscNFCe>";
    return xml;
}

std::string TAdmCSCNFCe::ObterNomeArquivo() const { return TDateTime::Now().Format("YYYYMMDDhhnnss") + "-ped-csc.xml"; }

// ---- Reply ---------------------------------------------------------------------------------

bool TRetAdmCSCNFCe::LerXml() {
    return LerResposta(XmlRetorno, FErro, [this](const TZORiXmlNode& raiz) {
        const TFilhosXml ler(raiz);
        versao = ler.Atributo("versao");
        tpAmb = ler.Ambiente();
        bool ok = false;
        indOP = StrToIndOperacao(ok, ler.Texto("indOp"));
        cStat = ler.Inteiro("cStat");
        xMotivo = ler.Texto("xMotivo");
        // Emptied first, since push_back would otherwise add the new pairs behind those of an
        // earlier reading. A reply with no dadosCsc leaves the list empty.
        dadosCsc.clear();
        for (const TZORiXmlNode* dados : raiz.Childrens().FindAllAnyNs("dadosCsc")) {
            const TFilhosXml csc(*dados);
            dadosCsc.push_back({csc.Inteiro("idCsc"), csc.Texto("codigoCsc")});
        }
        return true;
    });
}

// ---- Service -------------------------------------------------------------------------------

TAdministrarCSCNFCe::TAdministrarCSCNFCe(TZORiNFe& AOwner) : TNFeWebService(AOwner) { Clear(); }

// Sets up the outputs and leaves the inputs (indOP, RaizCNPJ, idCsc, codigoCsc) alone, because it
// runs again at the start of an exchange, after the caller has filled them. References into the
// former reply object end here.
void TAdministrarCSCNFCe::Clear() {
    TNFeWebService::Clear();
    FPStatus = TStatusZORiNFe::stAdmCSCNFCe;
    FPLayout = TLayOut::LayAdministrarCSCNFCe;
    FPArqEnv = "ped-csc";
    FPArqResp = "csc";
    FretAdmCSCNFCe = std::make_unique<TRetAdmCSCNFCe>();
}

void TAdministrarCSCNFCe::InicializarServico() {
    TNFeWebService::InicializarServico();
    // The NF-e layer drops the header for layout 4.00; this service keeps it. The layer puts
    // the element back as it was when the exchange ends.
    FPHeaderElement = "nfeCabecMsg";
}

void TAdministrarCSCNFCe::DefinirServicoEAction() {
    // With the base's GetUrlWsd, Servico ends in "/wsdl/CscNFCe" and the action in
    // "/wsdl/CscNFCe/admCscNFCe".
    FPServico = GetUrlWsd() + "CscNFCe";
    FPSoapAction = FPServico + "/admCscNFCe";
}

void TAdministrarCSCNFCe::DefinirDadosMsg() {
    TAdmCSCNFCe pedido;
    pedido.Versao = FPVersaoServico;
    pedido.tpAmb = FPConfiguracoesNFe.WebServices().Ambiente;
    pedido.indOP = indOP;
    pedido.raizCNPJ = RaizCNPJ;
    pedido.idCsc = idCsc;
    pedido.codigoCsc = codigoCsc;
    FPDadosMsg = pedido.GerarXML();
}

bool TAdministrarCSCNFCe::TratarResposta() {
    // The emptiness check sits between extraction and reading, so a reply without this element
    // raises there.
    FPRetWS = SepararResultado(FPRetornoWS, {"admCscNFCeResult"});
    VerificarSemResposta();
    // The answer goes to the reader as the XML it is (an escaped one unescaped once): its
    // reasons carry accents, which a second decoding would spoil.
    FretAdmCSCNFCe->XmlRetorno = ResultadoParaLeitura(FPRetWS);
    FretAdmCSCNFCe->LerXml();
    FPMsg = FretAdmCSCNFCe->xMotivo;
    const int cStat = FretAdmCSCNFCe->cStat;
    // Both ends count: 150 and 153 give true, 149 and 154 give false. False raises nothing;
    // Executar returns it and the reason stays in Msg.
    return cStat >= 150 && cStat <= 153;
}

// Executar also calls this after a reply failed to be read, so it may log the fresh object's
// default values.
std::string TAdministrarCSCNFCe::GerarMsgLog() {
    const TRetAdmCSCNFCe& ret = *FretAdmCSCNFCe;
    std::string log;
    const auto linha = [&log](std::string_view rotulo, std::string_view valor) {
        log.append(rotulo).append(valor).append(" \r\n");
    };
    linha("Versão Layout: ", ret.versao);
    linha("Ambiente: ", TpAmbToStr(ret.tpAmb));
    linha("Status Código: ", std::to_string(ret.cStat));
    linha("Status Descrição: ", ret.xMotivo);
    return log;
}

// The exception is left out of the text because Executar hands it to GerarException separately as
// the cause.
std::string TAdministrarCSCNFCe::GerarMsgErro(const std::exception&) {
    return "WebService Administrar CSC da NFC-e:\r\n- Inativo ou Inoperante tente novamente.";
}

}  // namespace zori
