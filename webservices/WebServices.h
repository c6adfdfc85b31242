#pragma once
// TWebServices: the eleven service objects of the NF-e component, created once and kept for
// the component's life, and the two exchanges that take more than one service: sending a
// batch of documents (followed, when the authority asks for it, by the receipt query) and
// voiding a range of numbers.
//
// Each service keeps the results of its last exchange until its next Executar or Clear, so
// a caller reads cStat, xMotivo or Msg on the service after the set's operation returns.
#include <cstdint>
#include <string>
#include <string_view>

#include "webservices/servicos/AdministrarCSCNFCe.h"
#include "webservices/servicos/DistribuicaoDFe.h"
#include "webservices/servicos/NFeConsulta.h"
#include "webservices/servicos/NFeConsultaCadastro.h"
#include "webservices/servicos/NFeEnvEvento.h"
#include "webservices/servicos/NFeEnvioWebService.h"
#include "webservices/servicos/NFeInutilizacao.h"
#include "webservices/servicos/NFeRecepcao.h"
#include "webservices/servicos/NFeRetRecepcao.h"
#include "webservices/servicos/NFeStatusServico.h"

namespace zori {

class TWebServices {
public:
    // The component, its collection and its event batch must outlive the set.
    TWebServices(TZORiNFe& AOwner, TNotasFiscais& ANotasFiscais, TEventoNFe& AEventoNFe);
    TWebServices(const TWebServices&) = delete;
    TWebServices& operator=(const TWebServices&) = delete;

    TNFeStatusServico& StatusServico() { return FStatusServico; }
    TNFeRecepcao& Enviar() { return FEnviar; }
    TNFeRetRecepcao& Retorno() { return FRetorno; }
    TNFeRecibo& Recibo() { return FRecibo; }
    TNFeConsulta& Consulta() { return FConsulta; }
    TNFeInutilizacao& Inutilizacao() { return FInutilizacao; }
    TNFeConsultaCadastro& ConsultaCadastro() { return FConsultaCadastro; }
    TNFeEnvEvento& EnvEvento() { return FEnvEvento; }
    TAdministrarCSCNFCe& AdministrarCSCNFCe() { return FAdministrarCSCNFCe; }
    TDistribuicaoDFe& DistribuicaoDFe() { return FDistribuicaoDFe; }
    TNFeEnvioWebService& EnvioWebService() { return FEnvioWebService; }

    // Sends the collection as batch ALote. A batch the authority processed at once (every
    // NFC-e batch is synchronous) ends there; a batch received for later processing (103
    // with a receipt, or any asynchronous batch sent) is followed by the receipt query.
    // A service that answers false reports its Msg through the component's GerarException:
    // it raises, or, when the log hook declared it handled, Envia returns false, and a send
    // that failed never goes on to query a receipt it did not get. True otherwise.
    bool Envia(std::string_view ALote, bool ASincrono = false, bool AZipado = false);
    bool Envia(std::int64_t ALote, bool ASincrono = false, bool AZipado = false);

    // Voids the numbers NumeroInicial to NumeroFinal of the model and series. A CNPJ (or
    // CPF) whose digits are not valid raises EZORiNFeException "CNPJ: " + digits +
    // ", inválido." before any request. An answer other than the voiding (102) reports the
    // service's Msg through GerarException; the result fields stay on Inutilizacao().
    // True for a voiding, false for a failure the log hook declared handled.
    bool Inutiliza(std::string_view ACNPJ, std::string_view AJustificativa, int Ano, int Modelo, int Serie,
                   int NumeroInicial, int NumeroFinal);

private:
    TZORiNFe& FZORiNFe;
    TNFeStatusServico FStatusServico;
    TNFeRecepcao FEnviar;
    TNFeRetRecepcao FRetorno;
    TNFeRecibo FRecibo;
    TNFeConsulta FConsulta;
    TNFeInutilizacao FInutilizacao;
    TNFeConsultaCadastro FConsultaCadastro;
    TNFeEnvEvento FEnvEvento;
    TAdministrarCSCNFCe FAdministrarCSCNFCe;
    TDistribuicaoDFe FDistribuicaoDFe;
    TNFeEnvioWebService FEnvioWebService;
};

}  // namespace zori
