/*
 * Sends a message its caller has already written, unchanged, to the address the caller gives. The
 * hooks here only hand those inputs to the base service, and the one thing read out of the message
 * is its version, which GerarVersaoDadosSoap wraps for the envelope.
 */
#include "webservices/servicos/NFeEnvioWebService.h"

#include "collection/Leitor.h"
#include "webservices/mensagens/RespostaSoap.h"

namespace zori {

// A virtual call made in a constructor stops at this class, so a further override of Clear would
// not run here.
TNFeEnvioWebService::TNFeEnvioWebService(TZORiNFe& AOwner) : TNFeWebService(AOwner) { Clear(); }

void TNFeEnvioWebService::Clear() {
    TNFeWebService::Clear();
    // The component shows this exchange as what it is.
    FPStatus = TStatusZORiNFe::stEnvioWebService;
    FVersao.clear();
}

void TNFeEnvioWebService::DefinirURL() { FPURL = URLEnvio; }

void TNFeEnvioWebService::DefinirServicoEAction() {
    FPServico = FSoapAction;
    FPSoapAction = SoapActionEnvio.empty() ? FSoapAction : SoapActionEnvio;
}

void TNFeEnvioWebService::DefinirDadosMsg() {
    TLeitor leitor;
    leitor.Arquivo = XMLEnvio;
    leitor.Grupo = XMLEnvio;
    FVersao = leitor.rAtributo("versao");
    FPDadosMsg = XMLEnvio;
}

bool TNFeEnvioWebService::TratarResposta() {
    FPRetWS = SepararResultado(FPRetornoWS, {"Body"});
    // Has to follow the assignment above, since the fixed true below relies on FPRetWS having been
    // checked.
    VerificarSemResposta();
    return true;
}

std::string TNFeEnvioWebService::GerarMsgErro(const std::exception&) {
    return "WebService: " + FPServico + "\r\n- Inativo ou Inoperante tente novamente.";
}

std::string TNFeEnvioWebService::GerarVersaoDadosSoap() { return "<versaoDados>" + FVersao + "</versaoDados>"; }

}  // namespace zori
