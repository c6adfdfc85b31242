#pragma once
// TNFeServicoLote: what the batch service and the two receipt queries share. They work on
// the component's document collection: the first document decides the layout version,
// the model and the state whose authority answers, and must be of the configured
// environment.
#include "collection/NotasFiscais.h"
#include "webservices/servicos/NFeWebService.h"

namespace zori {

class TNFeServicoLote : public TNFeWebService {
public:
    // ANotasFiscais is the component's collection; both must outlive the service.
    TNFeServicoLote(TZORiNFe& AOwner, TNotasFiscais& ANotasFiscais);

    TNotasFiscais& NotasFiscais() const { return FNotasFiscais; }

protected:
    // The batch's layout version from the first document (the configured one with an empty
    // collection), then the NF-e layer's start; layout 4.00 sends no SOAP header, older
    // layouts keep the header element the service had.
    void InicializarServico() override;
    // The model and state of the first document (the configured ones with an empty
    // collection), the layout LayoutDoLote gives for them, and the services table's entry
    // for that state (or contingency authoriser) and the configured environment. Raises
    // EZORiNFeException "Ambiente do XML (tpAmb) é diferente do configurado no Componente
    // (Configuracoes.WebServices.Ambiente)" when the first document is of another
    // environment.
    void DefinirURL() override;
    // The layout of the service: the authorisation one when EhAutorizacao holds for the
    // batch's version, model and state.
    virtual TLayOut LayoutDoLote(bool EhAutorizacao) const = 0;

    TNotasFiscais& FNotasFiscais;
    TpcnVersaoDF FVersaoDF = TpcnVersaoDF::ve400;
    // The environment and state: the configured ones after Clear, the batch's during the
    // exchange, the reply's after it.
    TpcnTipoAmbiente FTpAmb = TpcnTipoAmbiente::taHomologacao;
    int FcUF = 0;
};

}  // namespace zori
