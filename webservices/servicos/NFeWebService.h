#pragma once
// TNFeWebService: the web-service base specialised for the NF-e component. Every NF-e
// service names the layout it speaks (TLayOut), by which the component's services table
// gives its address, namespace, SOAP action and version, and the status the component shows
// while it runs.
//
// Around the base's exchange it:
//   - authenticates with the client certificate (the security layer's UseCertificateHTTP);
//   - drops the SOAP header for layout 4.00 and later (earlier layouts keep "nfeCabecMsg"
//     with "<cUF>" and then "<versaoDados>"), and puts HeaderElement and the TLS version
//     back as they were when the exchange ends;
//   - sets the component's Status for the exchange and back to stIdle at its end, also
//     after a failure (not after a failure in InicializarServico, which is before it);
//   - never hands a model 55 envelope to an attached integrator.
//
// A concrete service sets its own Status, Layout, ArqEnv, ArqResp and reply fields in its
// Clear, which runs first in every exchange; its constructor must call its own Clear once,
// since a base constructor cannot reach it.
#include <string>
#include <string_view>

#include "component/ZORiNFe.h"
#include "model/ConversaoNFe.h"
#include "security/SSLTypes.h"
#include "webservices/servicos/DFeWebService.h"

namespace zori {

class TNFeWebService : public TDFeWebService {
public:
    explicit TNFeWebService(TZORiNFe& AOwner);

    TStatusZORiNFe Status() const { return FPStatus; }
    TLayOut Layout() const { return FPLayout; }

    // The model of an access key (its digits 21-22); the configured model for an empty key
    // or one whose digits name no model.
    TpcnModeloDF ModeloDFe(std::string_view AChave) const;
    // The same for the model a key's parts name (0: none).
    TpcnModeloDF ModeloDFe(int Modelo) const;

    void Clear() override;

protected:
    void InicializarServico() override;
    // Address, namespace, SOAP action and version ("4.00") from the services table for
    // Layout; what the table does not give stays empty.
    void DefinirURL() override;
    // The base's parameters, and the integrator's component name: "NFE" or "NFCE".
    void DefinirDadosIntegrador() override;
    // Names the integrator's method for this service (its homologation form when the
    // environment is homologation), after the data version of the configured layout when
    // `ComVersaoDados`; nothing without an integrator.
    void NomearMetodoIntegrador(std::string_view Metodo, bool ComVersaoDados = true);
    void EnviarDados() override;
    void FinalizarServico() override;
    // "<versaoDados>" + VersaoServico (the table's when still empty) + "</versaoDados>".
    std::string GerarVersaoDadosSoap() override;

    TZORiNFe& NFe() const { return FPNFeOwner; }

    TZORiNFe& FPNFeOwner;
    TConfiguracoesNFe& FPConfiguracoesNFe;
    TStatusZORiNFe FPStatus = TStatusZORiNFe::stIdle;
    TLayOut FPLayout = TLayOut::LayNfeStatusServico;

private:
    TSSLType FOldSSLType = TSSLType::LT_all;
    std::string FOldHeaderElement;
};

}  // namespace zori
