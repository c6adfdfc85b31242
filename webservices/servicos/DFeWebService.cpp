/*
 * Runs one SOAP exchange from start to end, leaving the address, the message and the judgement of
 * the reply to derived services. The steps pass their results on through protected text fields:
 * FPDadosMsg is wrapped into FPEnvelopeSoap, the answer lands in FPRetornoWS, and the service
 * takes FPRetWS out of it. These fields keep their contents when the exchange ends, so they can be
 * read after success or failure. Steps that a service has to supply exist here as versions that
 * just report an error.
 */
#include "webservices/servicos/DFeWebService.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "model/EscaparXML.h"
#include "platform/Base64.h"
#include "platform/StrUtils.h"
#include "platform/TextoXMLDocumento.h"
#include "platform/TimeZoneConf.h"
#include "platform/ZORiDFeException.h"
#include "platform/xml/TextoExterno.h"
#include "webservices/integrador/ZORiIntegrador.h"

namespace zori {
namespace {

// The soap12 prefix declared here has to match FPSoapVersion, which the envelope puts before its
// own tags; changing one alone leaves the prefix undeclared.
constexpr std::string_view kEnvelopeAtributos =
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"";

// A text search in any letter case, with no parsing. Its result steers both the UTF-8 conversion
// in EnviarDados and the encoding flag that SalvarEnvio passes on.
bool TemAssinatura(std::string_view xml) { return LowerCase(xml).find("<signature") != std::string::npos; }

// The integrator's answer, by position: at least two items; the text of item 2 is an error
// when there are fewer than six; item 6 is the reply, Base64 when it decodes as such.
std::string RespostaDoIntegrador(const std::vector<std::string>& respostas) {
    // Positions count from zero, so item 2 needs three entries and item 6 needs seven. Up to 2
    // entries are refused as invalid, 3 to 5 raise the text of item 2, exactly 6 are refused
    // again, and 7 or more yield item 6.
    if (respostas.size() < 2) throw EZORiDFeException("Resposta do Integrador inválida");
    if (respostas.size() < 6) {
        if (respostas.size() < 3) throw EZORiDFeException("Resposta do Integrador inválida");
        throw EZORiDFeException(respostas[2]);
    }
    if (respostas.size() < 7) throw EZORiDFeException("Resposta do Integrador inválida");
    const std::string& item = respostas[6];
    const auto decodificado = DecodeBase64(item);
    return decodificado && !item.empty() ? *decodificado : item;
}

// No authority's reply carries a document type declaration or a comment holding "--": such
// a reply is refused before any reader parses it (it is still logged and kept).
void RecusarRespostaMalFormada(std::string_view Retorno) {
    const xml::TRecusaTexto recusa = xml::RecusaDoTexto(Retorno);
    if (recusa != xml::TRecusaTexto::Nenhuma)
        throw EZORiDFeException("Resposta do webservice recusada: " + xml::TextoDaRecusa(recusa));
}

}  // namespace

// Only the fixed envelope texts are set here; URL, service, version and file name parts start
// empty and are for derived classes to fill. The configuration is held by reference, so changed
// settings apply to the next exchange.
TDFeWebService::TDFeWebService(TZORiDFe& AOwner)
    : FPDFeOwner(AOwner),
      FPConfiguracoes(AOwner.Configuracoes()),
      FPSoapVersion("soap12"),
      FPSoapEnvelopeAtributtes(kEnvelopeAtributos),
      FPHeaderElement("nfeCabecMsg"),
      FPBodyElement("nfeDadosMsg") {}

TDFeWebService::~TDFeWebService() = default;

std::string TDFeWebService::NomeClasse() const {
    // typeid of the dereferenced object gives the most derived class, so messages raised in this
    // base still name the concrete service.
    const char* interno = typeid(*this).name();
    int estado = 0;
    // The demangler allocates its result with malloc, hence free as the deleter. If it fails, the
    // raw type name is used instead.
    const std::unique_ptr<char, decltype(&std::free)> legivel(abi::__cxa_demangle(interno, nullptr, nullptr, &estado),
                                                              &std::free);
    std::string nome = estado == 0 && legivel ? legivel.get() : interno;
    // Cuts the namespace: "zori::TNFeStatusServico" becomes "TNFeStatusServico". A name without
    // "::" is returned whole.
    const auto separador = nome.rfind("::");
    return separador == std::string::npos ? nome : nome.substr(separador + 2);
}

// This can return normally, because GerarException does not raise when the log hook declares the
// error handled. Code after a call must allow for that.
void TDFeWebService::Reportar(std::string_view AMsg) { GerarException(std::string(AMsg) + NomeClasse()); }

// ---- Life cycle ----------------------------------------------------------------------------

bool TDFeWebService::Executar() {
    // Starts true and is only lowered during the exchange, so a failure before sending leaves it
    // true.
    FNadaDoPedidoSaiu = true;
    FazerLog("Inicio " + NomeClasse(), false);
    InicializarServico();
    bool resultado = false;
    // From here on FinalizarServico runs on success and on failure alike. A failure in
    // InicializarServico, which comes before this try, does not reach it.
    try {
        DefinirDadosMsg();
        if (TemIntegrador()) DefinirDadosIntegrador();
        DefinirEnvelopeSoap();
        SalvarEnvio();
        // Failures in sending, reading, logging or saving the reply are reported with the
        // service's own GerarMsgErro text. Failures while building or saving the request pass
        // through unchanged.
        try {
            EnviarDados();
            try {
                RecusarRespostaMalFormada(FPRetornoWS);
                resultado = TratarResposta();
            } catch (...) {
                // A reply that cannot be read is still logged and kept.
                FazerLog(GerarMsgLog(), true);
                SalvarResposta();
                throw;
            }
            FazerLog(GerarMsgLog(), true);
            SalvarResposta();
        } catch (const std::exception& E) {
            // Needed for the case where GerarException returns: TratarResposta may already have
            // given true before the logging or saving failed.
            resultado = false;
            GerarException(GerarMsgErro(E), &E);
        }
    } catch (...) {
        FinalizarServico();
        throw;
    }
    FinalizarServico();
    return resultado;
}

// Runs inside Executar after the caller has set the request fields, so an override should empty
// outputs, not inputs. FPEnvelopeSoap is not touched and keeps the previous envelope until
// DefinirEnvelopeSoap replaces it.
void TDFeWebService::Clear() {
    FPDadosMsg.clear();
    FPRetornoWS.clear();
    FPRetWS.clear();
    FPMsg.clear();
    if (const auto integrador = FPDFeOwner.Integrador()) integrador->Clear();
}

void TDFeWebService::InicializarServico() {
    // Goes first because overrides of Clear also set fields the exchange needs, such as the layout
    // and the file name parts.
    Clear();
    DefinirURL();
    if (FPURL.empty()) Reportar("URL não definida para: ");
    DefinirServicoEAction();
    if (FPServico.empty()) Reportar("Servico não definido para: ");
    // Emptiness is tested before "*" is translated, which tells an undefined action from one left
    // out on purpose. In the reverse order every service using "*" would be reported.
    if (FPSoapAction.empty()) Reportar("SoapAction não definido para: ");
    // "*" is how the services table says "no SOAP action".
    if (FPSoapAction == "*") FPSoapAction.clear();
}

void TDFeWebService::DefinirServicoEAction() {
    FPServico.clear();
    FPSoapAction.clear();
    Reportar("DefinirServicoEAction não implementado para: ");
}

void TDFeWebService::DefinirURL() { Reportar("DefinirURL não implementado para: "); }

void TDFeWebService::DefinirDadosMsg() {
    FPDadosMsg.clear();
    Reportar("DefinirDadosMsg não implementado para: ");
}

void TDFeWebService::DefinirDadosIntegrador() {
    const auto integrador = FPDFeOwner.Integrador();
    if (!integrador) return;
    // Drops the parameters of an earlier exchange. The envelope itself is added as "dados" in
    // EnviarPeloIntegrador, so clearing any later would lose it.
    integrador->Clear();
    integrador->SetParametro("versaoDados", FPVersaoServico);
    integrador->SetParametro("cUF", std::to_string(FPConfiguracoes.WebServices().UFCodigo()));
}

void TDFeWebService::DefinirEnvelopeSoap() {
    const std::string& ns = FPSoapVersion;
    // Servico becomes an xmlns attribute value in both header and body, so it is escaped once for
    // the two. The message and the header content are markup already and go in unescaped.
    const std::string servico = auxiliar::EscaparTextoXML(FPServico);
    std::string envelope = "<" + ns + ":Envelope " + FPSoapEnvelopeAtributtes + ">";
    if (!FPHeaderElement.empty()) {
        envelope += "<" + ns + ":Header>";
        envelope +=
            "<" + FPHeaderElement + " xmlns=\"" + servico + "\">" + GerarCabecalhoSoap() + "</" + FPHeaderElement + ">";
        envelope += "</" + ns + ":Header>";
    }
    envelope += "<" + ns + ":Body>";
    // The message is XML placed inside the body element as it is, without a declaration of
    // its own (one in the middle of a document would make the envelope ill-formed).
    envelope += "<" + FPBodyElement + " xmlns=\"" + servico + "\">" + TrimLeft(RemoverDeclaracaoXML(FPDadosMsg)) +
                "</" + FPBodyElement + ">";
    envelope += "</" + ns + ":Body>";
    envelope += "</" + ns + ":Envelope>";
    FPEnvelopeSoap = std::move(envelope);
}

void TDFeWebService::Salvar(std::string_view Prefixo, std::string_view Nome, std::string_view Sufixo,
                            std::string_view Conteudo, bool ConteudoEhUTF8) {
    // Prefix "P", name "ped-csc" and suffix "-soap" give "P-ped-csc-soap.xml".
    const std::string arquivo = std::string(Prefixo) + "-" + std::string(Nome) + std::string(Sufixo) + ".xml";
    FPDFeOwner.Gravar(arquivo, Conteudo, {}, ConteudoEhUTF8);
}

void TDFeWebService::SalvarEnvio() {
    if (FPArqEnv.empty()) return;
    // Taken once so that both request files share one prefix. SalvarResposta asks for its own,
    // which may show a later time.
    const std::string prefixo = GerarPrefixoArquivo();
    // The last argument says whether the text is UTF-8 already; a signature implies it, since
    // signing yields UTF-8. The envelope is saved before EnviarDados converts it, so the file can
    // differ from what is sent.
    if (FPConfiguracoes.Geral().Salvar) Salvar(prefixo, FPArqEnv, "", FPDadosMsg, TemAssinatura(FPDadosMsg));
    if (FPConfiguracoes.WebServices().Salvar)
        Salvar(prefixo, FPArqEnv, "-soap", FPEnvelopeSoap, TemAssinatura(FPEnvelopeSoap));
}

// Also runs when the reply could not be read; FPRetWS may then be empty while FPRetornoWS still
// holds what arrived.
void TDFeWebService::SalvarResposta() {
    if (FPArqResp.empty()) return;
    const std::string prefixo = GerarPrefixoArquivo();
    if (FPConfiguracoes.Geral().Salvar) Salvar(prefixo, FPArqResp, "", FPRetWS, true);
    if (FPConfiguracoes.WebServices().Salvar) Salvar(prefixo, FPArqResp, "-soap", FPRetornoWS, true);
}

// ---- Sending -------------------------------------------------------------------------------

void TDFeWebService::EnviarDados() {
    FPRetWS.clear();
    FPRetornoWS.clear();

    const TCertificadosConf& certificados = FPConfiguracoes.Certificados();
    // The expiry date is asked for only when a serial number, PFX data or a PFX file is
    // configured. The comparison is strict, so a certificate expiring at this very moment still
    // passes.
    const bool configurado =
        !certificados.NumeroSerie().empty() || !certificados.DadosPFX().empty() || !certificados.ArquivoPFX().empty();
    if (configurado && certificados.VerificarValidade) {
        const TDateTime vencimento = FPDFeOwner.SSL().CertDataVenc();
        if (vencimento < TDateTime::Now())
            throw EZORiDFeException("Data de Validade do Certificado já expirou: " + vencimento.Format("DD/MM/YYYY"));
    }

    // An empty media type stands for the SOAP default and counts as XML, while "application/json",
    // for example, skips the conversion. This is done once before the loop, so each retry sends
    // the same text.
    const bool ehXml = FPMimeType.empty() || LowerCase(FPMimeType).find("xml") != std::string::npos;
    // A signed envelope is already UTF-8 from the signing and goes without a declaration.
    if (ehXml && !FPEnvelopeSoap.empty() && !TemAssinatura(FPEnvelopeSoap))
        FPEnvelopeSoap = ConverteXMLtoUTF8(FPEnvelopeSoap);

    bool retentar = false;
    do {
        // Both flags are reset for each attempt, so the handler has to ask for every retry anew;
        // the loop sets no limit of its own.
        retentar = false;
        bool tratado = false;
        FPRetWS.clear();
        FPRetornoWS.clear();
        int httpResultCode = 0;
        int internalErrorCode = 0;
        try {
            EnviarUmaVez(FPEnvelopeSoap, httpResultCode, internalErrorCode);
        } catch (const std::exception&) {
            // The handler answers through the last two arguments. A retry repeats the loop
            // whatever tratado says; tratado alone ends it without an error, and Executar goes on
            // with whatever FPRetornoWS holds; with neither, the original exception continues.
            if (FPDFeOwner.OnTransmitError)
                FPDFeOwner.OnTransmitError(httpResultCode, internalErrorCode, FPURL, FPEnvelopeSoap, FPSoapAction,
                                           retentar, tratado);
            if (!retentar && !tratado) throw;
        }
    } while (retentar);
}

void TDFeWebService::EnviarUmaVez(const std::string& Envelope, int& HttpResultCode, int& InternalErrorCode) {
    if (FPDFeOwner.OnTransmit) {
        // Lowered before the call, because neither the hook nor the integrator can tell afterwards
        // whether anything went out.
        FNadaDoPedidoSaiu = false;
        FPDFeOwner.OnTransmit(Envelope, FPURL, FPSoapAction, FPMimeType, FPRetornoWS, HttpResultCode,
                              InternalErrorCode);
        // A hook can signal failure through this code instead of raising; the HTTP code alone is
        // not judged here.
        if (InternalErrorCode != 0) throw EZORiDFeException("Erro ao Transmitir");
        return;
    }
    if (TemIntegrador()) {
        FNadaDoPedidoSaiu = false;
        FPRetornoWS = EnviarPeloIntegrador(Envelope);
        return;
    }
    TDFeSSL& ssl = FPDFeOwner.SSL();
    try {
        FPRetornoWS =
            ssl.Enviar(Envelope, FPURL, FPSoapAction, FPMimeType, FPAuthorizationHeader, FPValidateReturnCode);
    } catch (...) {
        // The codes are copied on failure as well, since EnviarDados passes them to
        // OnTransmitError after the exception.
        HttpResultCode = ssl.HTTPResultCode();
        InternalErrorCode = ssl.InternalErrorCode();
        // An earlier attempt of the same call may have gone.
        FNadaDoPedidoSaiu = FNadaDoPedidoSaiu && ssl.NadaDoPedidoSaiu();
        throw;
    }
    // Once the send has returned, a later failure to read the reply must not look like a request
    // that never left.
    FNadaDoPedidoSaiu = false;
    HttpResultCode = ssl.HTTPResultCode();
    InternalErrorCode = ssl.InternalErrorCode();
}

std::string TDFeWebService::EnviarPeloIntegrador(const std::string& Envelope) {
    // Not tested for null here: EnviarUmaVez calls this only after TemIntegrador returned true.
    const auto integrador = FPDFeOwner.Integrador();
    integrador->SetParametro("dados", EncodeBase64(Envelope));
    integrador->Enviar(true);
    return RespostaDoIntegrador(integrador->Respostas);
}

bool TDFeWebService::TratarResposta() {
    Reportar("TratarResposta não implementado para: ");
    return false;
}

// Executar also calls this while another exception is being handled, so an override that raises
// would replace the original error.
void TDFeWebService::FinalizarServico() {}

void TDFeWebService::VerificarSemResposta() {
    // Tests the extracted element, not the raw reply, so an answer that arrived without the
    // expected element fails here too.
    if (!FPRetWS.empty()) return;
    std::string mensagem = "Erro ao obter resposta do webservice.";
    if (!FPRetornoWS.empty()) mensagem += "\r\n" + FPRetornoWS;
    throw EZORiDFeException(mensagem);
}

// ---- Texts ---------------------------------------------------------------------------------

void TDFeWebService::FazerLog(const std::string& AMsg, bool Exibir) {
    // A service that keeps the default GerarMsgLog returns an empty text and so logs nothing.
    if (AMsg.empty()) return;
    bool tratado = false;
    FPDFeOwner.FazerLog(AMsg, tratado);
    if (!tratado && Exibir && FPConfiguracoes.WebServices().Visualizar && FPDFeOwner.OnExibirMensagem)
        FPDFeOwner.OnExibirMensagem(AMsg);
}

void TDFeWebService::GerarException(const std::string& AMsg, const std::exception* E) {
    FPDFeOwner.GerarException(AMsg, E);
}

std::string TDFeWebService::GetUrlWsd() { return FPDFeOwner.GetNameSpaceURI() + "/wsdl/"; }

void TDFeWebService::AssinarXML(const std::string& AXML, std::string_view docElement, std::string_view infElement,
                                std::string_view MsgErro, std::string_view SignatureNode,
                                std::string_view SelectionNamespaces, std::string_view IdSignature) {
    // The signed text goes straight into FPDadosMsg; when signing raises, the assignment does not
    // happen and the former value stays.
    try {
        FPDadosMsg =
            FPDFeOwner.SSL().Assinar(AXML, docElement, infElement, SignatureNode, SelectionNamespaces, IdSignature);
    } catch (const std::exception& E) {
        std::string texto(MsgErro);
        if (!texto.empty()) texto += "\r\n";
        GerarException(texto + E.what());
    }
}

std::string TDFeWebService::GerarMsgLog() { return {}; }

std::string TDFeWebService::GerarMsgErro(const std::exception&) { return {}; }

std::string TDFeWebService::GerarCabecalhoSoap() {
    // The version is made first although it is placed second. Within a single expression C++ would
    // leave the order of the two calls open, and with it which one reports an error first.
    const std::string versao = GerarVersaoDadosSoap();
    return GerarUFSoap() + versao;
}

std::string TDFeWebService::GerarVersaoDadosSoap() {
    Reportar("GerarVersaoDadosSoap não implementado para: ");
    return {};
}

std::string TDFeWebService::GerarUFSoap() {
    return "<cUF>" + std::to_string(FPConfiguracoes.WebServices().UFCodigo()) + "</cUF>";
}

std::string TDFeWebService::GerarPrefixoArquivo() { return TDateTime::Now().Format("YYYYMMDDhhnnss"); }

bool TDFeWebService::TemIntegrador() const { return FPDFeOwner.Integrador() != nullptr; }

void TDFeWebService::AjustarOpcoes(TGeradorOpcoes& AOpcoes) const {
    const TGeralConf& geral = FPConfiguracoes.Geral();
    AOpcoes.FormatoAlerta = geral.FormatoAlerta();
    AOpcoes.RetirarAcentos = geral.RetirarAcentos;
    AOpcoes.RetirarEspacos = geral.RetirarEspacos;
    AOpcoes.IdentarXML = geral.IdentarXML;
    // Reaches beyond AOpcoes: the setting belongs to the process, so the latest caller's time zone
    // applies to all users of it.
    TimeZoneConfProcesso().Assign(FPConfiguracoes.WebServices().TimeZoneConf);
    AOpcoes.QuebraLinha = FPConfiguracoes.WebServices().QuebradeLinha;
}

}  // namespace zori
