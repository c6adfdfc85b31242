/*
 * Looks up a taxpayer's registration with a state tax service by IE, CNPJ or CPF, and reads the
 * answer into a list of registrations. The setters keep a single document, DefinirURL settles the
 * state, address and version, and DefinirDadosMsg puts them into a ConsCad request. TratarResposta
 * then cuts the result out of the SOAP reply, lets TRetConsCad parse it and copies its header
 * values into the service. DefinirURL has to run before DefinirDadosMsg, which reads the FUF and
 * FPVersaoServico it leaves behind.
 */
#include "webservices/servicos/NFeConsultaCadastro.h"

#include "platform/StrUtils.h"
#include "webservices/integrador/ZORiIntegrador.h"
#include "webservices/mensagens/RespostaSoap.h"
#include "webservices/xml/FilhosXml.h"

namespace zori {
namespace {

// Kept in capitals because CorpoDeMatoGrosso compares it with an upper-cased FUF.
constexpr std::string_view kMatoGrosso = "MT";

// A number the answer shortened, given back its leading zeros; an empty one stays empty.
std::string ComZeros(std::string numero, std::size_t digitos) {
    // With 14 digits asked, "345678000190" (12 characters) gains two zeros and becomes
    // "00345678000190". The size test also protects the subtraction, which is unsigned and would
    // wrap to a huge count for a longer number; such a number is returned uncut.
    if (!numero.empty() && numero.size() < digitos) numero.insert(0, digitos - numero.size(), '0');
    return numero;
}

TInfCadCollectionItem LerInfCad(const TZORiXmlNode& infCad) {
    const TFilhosXml c(infCad);
    TInfCadCollectionItem item;
    item.IE = c.Texto("IE");
    item.CNPJ = ComZeros(c.Texto("CNPJ"), 14);
    item.CPF = ComZeros(c.Texto("CPF"), 11);
    item.UF = c.Texto("UF");
    item.cSit = c.Inteiro("cSit");
    item.indCredNFe = c.Inteiro("indCredNFe");
    item.indCredCTe = c.Inteiro("indCredCTe");
    item.xNome = c.Texto("xNome");
    item.xFant = c.Texto("xFant");
    item.xRegApur = c.Texto("xRegApur");
    item.CNAE = c.Inteiro("CNAE");
    item.dIniAtiv = c.Data("dIniAtiv");
    item.dUltSit = c.Data("dUltSit");
    item.dBaixa = c.Data("dBaixa");
    item.IEUnica = c.Texto("IEUnica");
    item.IEAtual = c.Texto("IEAtual");
    // The address is optional: without an ender element the address fields keep the values a new
    // item starts with.
    if (const TZORiXmlNode* ender = c.No("ender")) {
        const TFilhosXml e(*ender);
        item.xLgr = e.Texto("xLgr");
        item.nro = e.Texto("nro");
        item.xCpl = e.Texto("xCpl");
        item.xBairro = e.Texto("xBairro");
        item.cMun = e.Inteiro("cMun");
        item.xMun = e.Texto("xMun");
        item.CEP = e.Inteiro("CEP");
    }
    return item;
}

}  // namespace

// ---- Request -------------------------------------------------------------------------------

std::string TConsCad::GerarXML() const {
    std::string xml = "<ConsCad xmlns=\"" + std::string(kNameSpaceNFe) + "\" versao=\"" + Versao + "\">";
    xml += "<infCons><xServ>CONS-CAD</xServ><UF>" + UF + "</UF>";
    // Only one document is written, IE before CNPJ before CPF. CPF is the fallback, so a request
    // with none of them set still carries a CPF element, an empty one.
    if (!IE.empty())
        xml += "<IE>" + IE + "</IE>";
    else if (!CNPJ.empty())
        xml += "<CNPJ>" + CNPJ + "</CNPJ>";
    else
        xml += "<CPF>" + CPF + "</CPF>";
    xml += "</infCons></ConsCad>";
    return xml;
}

// ---- Reply ---------------------------------------------------------------------------------

bool TRetConsCad::LerXML() {
    return LerResposta(XmlRetorno, FErro, [this](const TZORiXmlNode& raiz) {
        versao = TFilhosXml(raiz).Atributo("versao");
        const TZORiXmlNode* infCons = raiz.Childrens().FindAnyNs("infCons");
        // A reply without infCons still counts as read: versao is set, while cStat and the other
        // fields keep what they held.
        if (infCons == nullptr) return true;
        const TFilhosXml c(*infCons);
        CNPJ = ComZeros(c.Texto("CNPJ"), 14);
        CPF = ComZeros(c.Texto("CPF"), 11);
        verAplic = c.Texto("verAplic");
        cStat = c.Inteiro("cStat");
        xMotivo = c.Texto("xMotivo");
        UF = c.Texto("UF");
        IE = c.Texto("IE");
        dhCons = c.DataHora("dhCons");
        cUF = c.Inteiro("cUF");
        // Emptied first so that reading a second reply into the same object does not append to the
        // earlier registrations.
        InfCad.clear();
        for (const TZORiXmlNode* infCad : infCons->Childrens().FindAllAnyNs("infCad"))
            InfCad.push_back(LerInfCad(*infCad));
        return true;
    });
}

// ---- Service -------------------------------------------------------------------------------

TNFeConsultaCadastro::TNFeConsultaCadastro(TZORiNFe& AOwner) : TNFeWebService(AOwner) { Clear(); }

// Setting one document drops the other two, so the last non-empty one set is the one asked about.
// An empty value clears only its own field: SetIE("") after SetCNPJ leaves the CNPJ in place.
// SetCNPJ and SetCPF follow the same rule.
void TNFeConsultaCadastro::SetIE(std::string_view Value) {
    FIE = Value;
    if (!FIE.empty()) FCNPJ.clear(), FCPF.clear();
}

void TNFeConsultaCadastro::SetCNPJ(std::string_view Value) {
    FCNPJ = Value;
    if (!FCNPJ.empty()) FIE.clear(), FCPF.clear();
}

void TNFeConsultaCadastro::SetCPF(std::string_view Value) {
    FCPF = Value;
    if (!FCPF.empty()) FIE.clear(), FCNPJ.clear();
}

// Resets the reply side and the service's identity. FUF and the three documents are not touched in
// this body, so it does not by itself discard the query.
void TNFeConsultaCadastro::Clear() {
    TNFeWebService::Clear();
    FPStatus = TStatusZORiNFe::stNFeCadastro;
    FPLayout = TLayOut::LayNfeCadastro;
    FPArqEnv = "ped-cad";
    FPArqResp = "cad";
    Fversao.clear();
    FverAplic.clear();
    FxMotivo.clear();
    FcStat = 0;
    FdhCons = TDateTime();
    // The configured state's code stands here until TratarResposta replaces it with the reply's.
    FcUF = FPConfiguracoesNFe.WebServices().UFCodigo();
    // The previous reply object is destroyed here, so a reference taken to it or to its InfCad
    // must not be used afterwards.
    FRetConsCad = std::make_unique<TRetConsCad>();
}

bool TNFeConsultaCadastro::CorpoDeMatoGrosso() const {
    // The version must be exactly ve400; the state matches in either case, "mt" as well as "MT".
    return FPConfiguracoesNFe.Geral().VersaoDF == TpcnVersaoDF::ve400 && UpperCase(FUF) == kMatoGrosso;
}

void TNFeConsultaCadastro::InicializarServico() {
    TNFeWebService::InicializarServico();
    // Saved before the override below, because FinalizarServico puts this value back.
    FOldBodyElement = FPBodyElement;
    if (CorpoDeMatoGrosso()) FPBodyElement = "consultaCadastro";
}

void TNFeConsultaCadastro::DefinirURL() {
    FPVersaoServico.clear();
    FPURL.clear();
    // The default is stored in FUF itself, so it also reaches the request and GerarUFSoap, and
    // stays for later calls.
    if (FUF.empty()) FUF = FPConfiguracoesNFe.WebServices().UF();
    double versao = VersaoDFToDbl(FPConfiguracoesNFe.Geral().VersaoDF);
    FPNFeOwner.LerServicoDeParams(FPNFeOwner.GetNomeModeloDFe(), FUF, FPConfiguracoesNFe.WebServices().Ambiente,
                                  LayOutToServico(TLayOut::LayNfeCadastro), versao, FPURL, FPServico, FPSoapAction);
    // Converted only after the lookup, which is handed the same versao variable.
    FPVersaoServico = FPNFeOwner.VersaoSchemaDoubleToString(versao);
}

void TNFeConsultaCadastro::DefinirServicoEAction() {
    // Below ve400 both names are fixed and overwrite whatever the lookup gave. From ve400 on, the
    // lookup's names win and only blanks are filled; the service comes first because the default
    // action is built from it.
    if (FPConfiguracoesNFe.Geral().VersaoDF < TpcnVersaoDF::ve400) {
        FPServico = GetUrlWsd() + "CadConsultaCadastro2";
        FPSoapAction = FPServico;
        return;
    }
    if (FPServico.empty()) FPServico = GetUrlWsd() + "CadConsultaCadastro4";
    if (FPSoapAction.empty()) FPSoapAction = FPServico + "/consultaCadastro";
}

void TNFeConsultaCadastro::DefinirDadosMsg() {
    TConsCad pedido;
    pedido.UF = FUF;
    pedido.IE = FIE;
    pedido.CNPJ = FCNPJ;
    pedido.CPF = FCPF;
    pedido.Versao = FPVersaoServico;
    FPDadosMsg = pedido.GerarXML();
    // The extra wrapper goes around the finished ConsCad and belongs with the consultaCadastro
    // body element chosen in InicializarServico.
    if (CorpoDeMatoGrosso()) FPDadosMsg = "<nfeDadosMsg>" + FPDadosMsg + "</nfeDadosMsg>";
}

void TNFeConsultaCadastro::DefinirDadosIntegrador() {
    TNFeWebService::DefinirDadosIntegrador();
    NomearMetodoIntegrador("CadConsultaCadastro2Soap12");
}

bool TNFeConsultaCadastro::TratarResposta() {
    // The result element's name differs between services, so several candidates are passed.
    FPRetWS = SepararResultado(FPRetornoWS, {"consultaCadastroResult", "consultaCadastro2Result", "nfeResultMsg",
                                             "consultaCadastro4Result"});
    VerificarSemResposta();
    // An answer that cannot be read is no error here: it leaves cStat 0, which is false.
    FRetConsCad->XmlRetorno = ResultadoParaLeitura(FPRetWS);
    FRetConsCad->LerXML();
    const TRetConsCad& ret = *FRetConsCad;
    Fversao = ret.versao;
    FverAplic = ret.verAplic;
    FcStat = ret.cStat;
    FxMotivo = ret.xMotivo;
    FdhCons = ret.dhCons;
    FcUF = ret.cUF;
    FPMsg = FxMotivo;
    // Only these two statuses make the query a success; with any other, FPMsg still holds the
    // reply's xMotivo.
    return FcStat == 111 || FcStat == 112;
}

void TNFeConsultaCadastro::FinalizarServico() {
    TNFeWebService::FinalizarServico();
    FPBodyElement = FOldBodyElement;
}

// Reads the parsed reply rather than the service's copies. An empty dhCons gives a blank after its
// label instead of a formatted date.
std::string TNFeConsultaCadastro::GerarMsgLog() {
    const TRetConsCad& ret = *FRetConsCad;
    std::string log;
    const auto linha = [&log](std::string_view rotulo, std::string_view valor) {
        log.append(rotulo).append(valor).append(" \r\n");
    };
    linha("Versão Layout: ", ret.versao);
    linha("Versão Aplicativo: ", ret.verAplic);
    linha("Status Código: ", std::to_string(ret.cStat));
    linha("Status Descrição: ", ret.xMotivo);
    linha("UF: ", CUFtoUF(ret.cUF));
    linha("Consulta: ", ret.dhCons.IsEmpty() ? std::string() : ret.dhCons.Format("DD/MM/YYYY hh:nn:ss"));
    return log;
}

// Uses the state being asked, not the cUF of the reply: "SP" gives <cUF>35</cUF>.
std::string TNFeConsultaCadastro::GerarUFSoap() { return "<cUF>" + std::to_string(UFtoCUF(FUF)) + "</cUF>"; }

}  // namespace zori
