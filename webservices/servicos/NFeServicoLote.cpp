/*
 * Prepares a batch exchange from the first document of the collection. InicializarServico fixes
 * the layout version, which DefinirURL then combines with the document's model and state to choose
 * the layout and look up the address. An empty collection falls back on the configured values.
 */
#include "webservices/servicos/NFeServicoLote.h"

#include "component/VersaoTexto.h"
#include "webservices/servicos/UFDoServico.h"

namespace zori {

TNFeServicoLote::TNFeServicoLote(TZORiNFe& AOwner, TNotasFiscais& ANotasFiscais)
    : TNFeWebService(AOwner), FNotasFiscais(ANotasFiscais) {}

void TNFeServicoLote::InicializarServico() {
    if (FNotasFiscais.Count() > 0) {
        bool ok = false;
        FVersaoDF = DblToVersaoDF(ok, FNotasFiscais[0].NFe().infNFe.Versao);
    } else {
        FVersaoDF = FPConfiguracoesNFe.Geral().VersaoDF;
    }
    // Kept before the base call, which empties the header when 4.00 is configured; a 3.10 batch
    // under that configuration still needs it.
    const std::string cabecalho = FPHeaderElement;
    TNFeWebService::InicializarServico();
    FPHeaderElement = FVersaoDF >= TpcnVersaoDF::ve400 ? std::string() : cabecalho;
}

void TNFeServicoLote::DefinirURL() {
    const TWebServicesConf& webServices = FPConfiguracoesNFe.WebServices();
    TpcnModeloDF modelo = FPConfiguracoesNFe.Geral().ModeloDF;
    FcUF = webServices.UFCodigo();
    if (FNotasFiscais.Count() > 0) {
        const TNFe& primeira = FNotasFiscais[0].NFe();
        bool ok = false;
        modelo = StrToModeloDF(ok, std::to_string(primeira.Ide.modelo));
        FcUF = primeira.Ide.cUF;
        if (primeira.Ide.tpAmb != webServices.Ambiente)
            throw EZORiNFeException(
                "Ambiente do XML (tpAmb) é diferente do configurado no Componente "
                "(Configuracoes.WebServices.Ambiente)");
    }
    // Goes into the lookup as the batch's version; FPVersaoServico is formatted from whatever the
    // lookup leaves in it, 4 becoming "4.00".
    double versao = VersaoDFToDbl(FVersaoDF);
    FTpAmb = webServices.Ambiente;
    FPVersaoServico.clear();
    FPURL.clear();
    FPLayout = LayoutDoLote(TZORiNFe::EhAutorizacao(FVersaoDF, modelo, FcUF));
    FPNFeOwner.LerServicoDeParams(ModeloDFToPrefixo(modelo), UFDoServico(FPConfiguracoesNFe.Geral().FormaEmissao, FcUF),
                                  FTpAmb, LayOutToServico(FPLayout), versao, FPURL, FPServico, FPSoapAction);
    FPVersaoServico = VersaoComDuasCasas(versao);
}

}  // namespace zori
