#pragma once
// TDFeWebService: the base of every tax-authority service object. One call of Executar runs
// one complete SOAP 1.2 exchange in a fixed order of steps:
//
//   FazerLog("Inicio <class>")  InicializarServico (Clear, DefinirURL, DefinirServicoEAction
//   and their checks)  DefinirDadosMsg  [DefinirDadosIntegrador]  DefinirEnvelopeSoap
//   SalvarEnvio  EnviarDados  TratarResposta  FazerLog(GerarMsgLog)  SalvarResposta
//   FinalizarServico
//
// The base fixes that order, the envelope, the sending rules (transmit handler of the
// component, else an attached integrator, else HTTPS through the security layer), the file
// names and the error texts. A service provides (protected virtuals):
//   - DefinirURL and DefinirServicoEAction: URL, Servico and SoapAction ("*" in SoapAction
//     means: send none);
//   - DefinirDadosMsg: the request message in FPDadosMsg (an XML declaration at its start
//     never reaches the envelope);
//   - TratarResposta: take RetWS out of RetornoWS with SepararResultado
//     (webservices/mensagens/RespostaSoap.h), call VerificarSemResposta, read ResultadoParaLeitura(RetWS)
//     into its own fields, set Msg and return whether the answer is the expected success;
//   - and, as it needs, Clear (its status, ArqEnv, ArqResp and reply fields), GerarMsgLog,
//     GerarMsgErro, GerarPrefixoArquivo, InicializarServico, FinalizarServico,
//     DefinirDadosIntegrador and GerarUFSoap.
// Every failure goes through GerarException: the component logs "ERRO: " and the text and
// raises EZORiDFeException, unless its log hook declares the error handled.
//
// A service object belongs to its component (which must outlive it), is reused for every
// exchange, and runs on the caller's thread, one exchange at a time.
#include <exception>
#include <string>
#include <string_view>

#include "component/ZORiDFe.h"
#include "component/config/Configuracoes.h"
#include "model/Gerador.h"

namespace zori {

class TDFeWebService {
public:
    explicit TDFeWebService(TZORiDFe& AOwner);
    virtual ~TDFeWebService();
    TDFeWebService(const TDFeWebService&) = delete;
    TDFeWebService& operator=(const TDFeWebService&) = delete;

    // Runs one exchange. True when the service judged the reply the expected success. A
    // failing step raises EZORiDFeException (see the class comment); when the component's
    // log hook declares that error handled, Executar returns false instead.
    virtual bool Executar();
    // Whether the last Executar failed with no byte of its request written: it failed before
    // the request reached the transport (the message could not be made, the certificate had
    // expired), or the transport reports that none of its attempts wrote a byte (a name
    // look-up, a connection or a TLS handshake failed). False once any attempt may have
    // reached the server, and whenever the transport cannot tell (a transmit hook, an
    // integrator, the per-thread time-out mode).
    bool NadaDoPedidoSaiu() const { return FNadaDoPedidoSaiu; }
    // Empties the outputs of the last exchange: DadosMsg, RetornoWS, RetWS and Msg (and the
    // attached integrator's parameters). Executar runs it first.
    virtual void Clear();

    // Namespace prefix of the envelope's elements ("soap12").
    const std::string& SoapVersion() const { return FPSoapVersion; }
    void SetSoapVersion(std::string_view Value) { FPSoapVersion = Value; }
    // Attribute text of the envelope's start tag (the xsi, xsd and soap12 declarations).
    const std::string& SoapEnvelopeAtributtes() const { return FPSoapEnvelopeAtributtes; }
    void SetSoapEnvelopeAtributtes(std::string_view Value) { FPSoapEnvelopeAtributtes = Value; }
    // Element inside the SOAP header ("nfeCabecMsg"); empty: the envelope has no header.
    const std::string& HeaderElement() const { return FPHeaderElement; }
    void SetHeaderElement(std::string_view Value) { FPHeaderElement = Value; }
    // Element inside the SOAP body that carries the message ("nfeDadosMsg").
    const std::string& BodyElement() const { return FPBodyElement; }
    void SetBodyElement(std::string_view Value) { FPBodyElement = Value; }
    // Header text kept for callers; never written into the envelope.
    const std::string& CabMsg() const { return FPCabMsg; }
    void SetCabMsg(std::string_view Value) { FPCabMsg = Value; }
    // Media type of the request; empty: "application/soap+xml; charset=utf-8".
    const std::string& MimeType() const { return FPMimeType; }
    void SetMimeType(std::string_view Value) { FPMimeType = Value; }
    // Value of an HTTP Authorization header; empty: none.
    const std::string& AuthorizationHeader() const { return FPAuthorizationHeader; }
    void SetAuthorizationHeader(std::string_view Value) { FPAuthorizationHeader = Value; }
    // An HTTP result outside success counts as a failure (true by default).
    bool ValidateReturnCode() const { return FPValidateReturnCode; }
    void SetValidateReturnCode(bool Value) { FPValidateReturnCode = Value; }

    // What the last exchange used and got; readable also after a failure.
    const std::string& DadosMsg() const { return FPDadosMsg; }
    // The envelope as sent (with the UTF-8 declaration unless it holds a signature).
    const std::string& EnvelopeSoap() const { return FPEnvelopeSoap; }
    // The raw reply; empty after a failed send.
    const std::string& RetornoWS() const { return FPRetornoWS; }
    // The service's result element taken out of the raw reply.
    const std::string& RetWS() const { return FPRetWS; }
    // The outcome text (usually the authority's reason).
    const std::string& Msg() const { return FPMsg; }
    const std::string& URL() const { return FPURL; }
    // "4.00".
    const std::string& VersaoServico() const { return FPVersaoServico; }
    const std::string& Servico() const { return FPServico; }
    const std::string& SoapAction() const { return FPSoapAction; }
    // Name parts of the saved request and reply files ("ped-sta", "sta"); empty: not saved.
    const std::string& ArqEnv() const { return FPArqEnv; }
    const std::string& ArqResp() const { return FPArqResp; }

    // The service's class name as messages show it ("TNFeStatusServico").
    std::string NomeClasse() const;

    // Copies the general settings (alert format, accents, blanks, indentation), the line
    // break substitute and the time-zone setting (process-wide) into a generator's options.
    void AjustarOpcoes(TGeradorOpcoes& AOpcoes) const;

protected:
    // Hands a non-empty text to the component's log; when the hook did not declare it
    // handled, Exibir is on and WebServices.Visualizar is on, shows it to the user.
    virtual void FazerLog(const std::string& AMsg, bool Exibir);
    // The component's GerarException: logs, then raises unless the log hook handled it.
    virtual void GerarException(const std::string& AMsg, const std::exception* E = nullptr);
    // Clear, DefinirURL, DefinirServicoEAction, then the checks "URL não definida para: ",
    // "Servico não definido para: ", "SoapAction não definido para: " (+ class name); a
    // SoapAction "*" then becomes empty.
    virtual void InicializarServico();
    virtual void DefinirServicoEAction();
    virtual void DefinirURL();
    virtual void DefinirDadosMsg();
    // Only with an integrator: its parameters "versaoDados" and "cUF".
    virtual void DefinirDadosIntegrador();
    virtual void DefinirEnvelopeSoap();
    // prefix-ArqEnv.xml (DadosMsg, when Geral.Salvar) and prefix-ArqEnv-soap.xml
    // (EnvelopeSoap, when WebServices.Salvar), through the component's Gravar.
    virtual void SalvarEnvio();
    // Refuses an expired certificate ("Data de Validade do Certificado já expirou: "
    // DD/MM/YYYY) before anything is sent, then sends, with the component's transmit-error
    // handler deciding on retries.
    virtual void EnviarDados();
    virtual bool TratarResposta();
    // prefix-ArqResp.xml (RetWS) and prefix-ArqResp-soap.xml (RetornoWS), likewise.
    virtual void SalvarResposta();
    virtual void FinalizarServico();
    // Raises EZORiDFeException "Erro ao obter resposta do webservice." (followed by CR LF and
    // the raw reply when there is one) when RetWS is empty.
    virtual void VerificarSemResposta();
    // The component's namespace + "/wsdl/".
    virtual std::string GetUrlWsd();
    // Signs AXML through the security layer into DadosMsg; a failure is reported as MsgErro,
    // a line break and the cause.
    virtual void AssinarXML(const std::string& AXML, std::string_view docElement, std::string_view infElement,
                            std::string_view MsgErro, std::string_view SignatureNode = {},
                            std::string_view SelectionNamespaces = {}, std::string_view IdSignature = {});
    virtual std::string GerarMsgLog();
    virtual std::string GerarMsgErro(const std::exception& E);
    // GerarUFSoap followed by GerarVersaoDadosSoap.
    virtual std::string GerarCabecalhoSoap();
    virtual std::string GerarVersaoDadosSoap();
    // "<cUF>" + WebServices.UFCodigo + "</cUF>".
    virtual std::string GerarUFSoap();
    // The local date and time "YYYYMMDDhhnnss".
    virtual std::string GerarPrefixoArquivo();

    // Whether the component has an integrator attached.
    bool TemIntegrador() const;
    // Calls GerarException with AMsg + the class name and no cause.
    void Reportar(std::string_view AMsg);

    TZORiDFe& FPDFeOwner;
    TConfiguracoes& FPConfiguracoes;

    std::string FPSoapVersion;
    std::string FPSoapEnvelopeAtributtes;
    std::string FPHeaderElement;
    std::string FPBodyElement;
    std::string FPCabMsg;
    std::string FPDadosMsg;
    std::string FPEnvelopeSoap;
    std::string FPRetornoWS;
    std::string FPRetWS;
    std::string FPMsg;
    std::string FPURL;
    std::string FPVersaoServico;
    std::string FPArqEnv;
    std::string FPArqResp;
    std::string FPServico;
    std::string FPSoapAction;
    std::string FPMimeType;
    std::string FPAuthorizationHeader;
    bool FPValidateReturnCode = true;

private:
    void EnviarUmaVez(const std::string& Envelope, int& HttpResultCode, int& InternalErrorCode);
    std::string EnviarPeloIntegrador(const std::string& Envelope);
    void Salvar(std::string_view Prefixo, std::string_view Nome, std::string_view Sufixo, std::string_view Conteudo,
                bool ConteudoEhUTF8);

    bool FNadaDoPedidoSaiu = true;
};

}  // namespace zori
