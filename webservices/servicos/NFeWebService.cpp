/*
 * Adds to the base exchange what the NF-e services have in common. InicializarServico saves the
 * TLS type and SOAP header before it changes the header and shows the status, and FinalizarServico
 * puts them back; DefinirURL fills address, names and version from the services table by layout. A
 * concrete service builds on these steps and supplies its layout, status and message.
 */
#include "webservices/servicos/NFeWebService.h"

#include <cstdio>

#include "component/utilitarios/ChaveAcesso.h"
#include "platform/StrUtils.h"
#include "webservices/integrador/ZORiIntegrador.h"

namespace zori {
namespace {

// "4.00" for 4: two decimals, a point whatever the locale.
std::string VersaoComDuasCasas(double versao) {
    char texto[32];
    std::snprintf(texto, sizeof texto, "%.2f", versao);
    return ReplaceAll(texto, ",", ".");
}

// Takes the integrator off the component for a model 55 exchange and puts it back after,
// whatever happens in between.
class TIntegradorAfastado {
public:
    // The shared pointer is taken before the component's own is reset, so the integrator stays
    // alive while it is detached.
    explicit TIntegradorAfastado(TZORiNFe& nfe) : FNFe(nfe), FIntegrador(nfe.Integrador()) {
        FNFe.SetIntegrador(nullptr);
    }
    ~TIntegradorAfastado() { FNFe.SetIntegrador(FIntegrador); }
    TIntegradorAfastado(const TIntegradorAfastado&) = delete;
    TIntegradorAfastado& operator=(const TIntegradorAfastado&) = delete;

private:
    TZORiNFe& FNFe;
    std::shared_ptr<TZORiIntegrador> FIntegrador;
};

}  // namespace

TNFeWebService::TNFeWebService(TZORiNFe& AOwner)
    : TDFeWebService(AOwner), FPNFeOwner(AOwner), FPConfiguracoesNFe(AOwner.Configuracoes()) {}

void TNFeWebService::Clear() {
    TDFeWebService::Clear();
    FPStatus = TStatusZORiNFe::stIdle;
    FPNFeOwner.SSL().SetUseCertificateHTTP(true);
}

TpcnModeloDF TNFeWebService::ModeloDFe(std::string_view AChave) const {
    const std::string chave = Trim(AChave);
    if (!chave.empty()) {
        bool ok = false;
        const TpcnModeloDF modelo = StrToModeloDF(ok, dfeutil::ExtrairModeloChaveAcesso(chave));
        if (ok) return modelo;
    }
    return FPConfiguracoesNFe.Geral().ModeloDF;
}

TpcnModeloDF TNFeWebService::ModeloDFe(int Modelo) const {
    bool ok = false;
    const TpcnModeloDF modelo = StrToModeloDF(ok, std::to_string(Modelo));
    return ok ? modelo : FPConfiguracoesNFe.Geral().ModeloDF;
}

void TNFeWebService::InicializarServico() {
    TDFeWebService::InicializarServico();
    FOldSSLType = FPNFeOwner.SSL().SSLType();
    // Must come before the header is emptied, or FinalizarServico would restore an empty one.
    FOldHeaderElement = FPHeaderElement;
    if (FPConfiguracoesNFe.Geral().VersaoDF >= TpcnVersaoDF::ve400) FPHeaderElement.clear();
    // Last, so that a failure above leaves the component's status as it was.
    FPNFeOwner.SetStatus(FPStatus);
}

void TNFeWebService::DefinirURL() {
    // Emptied first so that names left from an earlier exchange do not pass for the table's when
    // DefinirServicoEAction tests for empty ones.
    FPVersaoServico.clear();
    FPURL.clear();
    FPServico.clear();
    FPSoapAction.clear();
    double versao = 0;
    FPNFeOwner.LerServicoDeParams(FPLayout, versao, FPURL, FPServico, FPSoapAction);
    FPVersaoServico = VersaoComDuasCasas(versao);
}

void TNFeWebService::DefinirDadosIntegrador() {
    TDFeWebService::DefinirDadosIntegrador();
    if (const auto integrador = FPNFeOwner.Integrador())
        integrador->NomeComponente = UpperCase(ModeloDFToPrefixo(FPConfiguracoesNFe.Geral().ModeloDF));
}

void TNFeWebService::NomearMetodoIntegrador(std::string_view Metodo, bool ComVersaoDados) {
    const auto integrador = FPNFeOwner.Integrador();
    if (!integrador) return;
    if (ComVersaoDados) integrador->SetParametro("versaoDados", VersaoDFToStr(FPConfiguracoesNFe.Geral().VersaoDF));
    integrador->SetNomeMetodo(Metodo, FPConfiguracoesNFe.WebServices().Ambiente == TpcnTipoAmbiente::taHomologacao);
}

void TNFeWebService::EnviarDados() {
    if (TemIntegrador() && FPConfiguracoesNFe.Geral().ModeloDF == TpcnModeloDF::moNFe) {
        // Needs a name: an unnamed object would be destroyed at once, and the integrator would be
        // back before the send.
        const TIntegradorAfastado afastado(FPNFeOwner);
        TDFeWebService::EnviarDados();
        return;
    }
    TDFeWebService::EnviarDados();
}

// Restores what InicializarServico saved, so it may run only after it.
void TNFeWebService::FinalizarServico() {
    FPNFeOwner.SSL().SetSSLType(FOldSSLType);
    FPHeaderElement = FOldHeaderElement;
    FPNFeOwner.SetStatus(TStatusZORiNFe::stIdle);
}

std::string TNFeWebService::GerarVersaoDadosSoap() {
    // Looked up by layout if no version is set yet, and kept for later calls.
    if (FPVersaoServico.empty()) FPVersaoServico = FPNFeOwner.LerVersaoDeParams(FPLayout);
    return "<versaoDados>" + FPVersaoServico + "</versaoDados>";
}

}  // namespace zori
