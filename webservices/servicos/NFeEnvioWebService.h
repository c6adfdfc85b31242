#pragma once
// The raw-envelope service: sends a message the caller has written, to the address the
// caller names, through the common exchange (SOAP envelope, certificate-authenticated
// HTTPS, log, error report). It serves operations the component has no service of its own
// for. The message goes into the body as it is: a message that needs a signature is signed
// by the caller. Nothing is saved, and no result code is read: any answer with a body is
// success.
//
//   TNFeEnvioWebService envio(nfe);
//   envio.XMLEnvio = mensagem;
//   envio.URLEnvio = "https://.../ws/Servico.asmx";
//   envio.SetSoapAction("http://www.portalfiscal.inf.br/nfe/wsdl/Servico");  // "*": none
//   envio.SoapActionEnvio = "http://www.portalfiscal.inf.br/nfe/wsdl/Servico/operacao";
//   if (envio.Executar()) ... envio.RetWS() (the body's content), envio.RetornoWS() ...
#include <string>

#include "webservices/servicos/NFeWebService.h"

namespace zori {

class TNFeEnvioWebService : public TNFeWebService {
public:
    explicit TNFeEnvioWebService(TZORiNFe& AOwner);

    // Inputs, kept from one exchange to the next.
    std::string XMLEnvio;
    std::string URLEnvio;
    // The body element's namespace, and the SOAP action unless SoapActionEnvio is set
    // ("*": no action, while the namespace is "*").
    void SetSoapAction(std::string_view Value) { FSoapAction = Value; }
    // The SOAP action when it is not the namespace itself (the services' actions are the
    // namespace, "/" and the operation); empty: SoapAction.
    std::string SoapActionEnvio;

    // The first "versao" attribute of the message sent last; empty when it has none.
    const std::string& Versao() const { return FVersao; }

    void Clear() override;

protected:
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    // RetWS becomes the content of the answer's SOAP body; true whenever it is not empty.
    bool TratarResposta() override;
    std::string GerarMsgErro(const std::exception& E) override;
    std::string GerarVersaoDadosSoap() override;

private:
    std::string FSoapAction;
    std::string FVersao;
};

}  // namespace zori
