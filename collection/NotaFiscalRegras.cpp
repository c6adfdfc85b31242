// The business-rule check as the document and the collection offer it.
#include "collection/NotaFiscal.h"
#include "collection/NotasFiscais.h"
#include "collection/RegrasNegocio.h"
#include "component/DataHoraTimeZone.h"
#include "component/ZORiNFe.h"

namespace zori {

// The settings are gathered into one context, and the rules return their findings as text: an
// empty text means the document passes. Each call replaces the text left by the previous one.
bool NotaFiscal::ValidarRegrasdeNegocios() {
    const TConfiguracoesNFe& conf = Configuracoes();
    const TWebServicesConf& webServices = conf.WebServices();
    const TContextoRegras contexto{webServices.UFCodigo(), webServices.Ambiente, conf.Geral().FormaEmissao,
                                   dfeutil::DataHoraTimeZoneModoDeteccao(webServices.TimeZoneConf, webServices.UF())};
    FErroRegrasdeNegocios = zori::ValidarRegrasdeNegocios(*FNFe, contexto);
    return FErroRegrasdeNegocios.empty();
}

bool NotaFiscal::ValidarConcatChave() const { return zori::ValidarConcatChave(*FNFe); }

bool TNotasFiscais::ValidarRegrasdeNegocios(std::string& Erros) {
    Erros.clear();
    bool todas = true;
    for (auto& nota : FItens) {
        if (nota->ValidarRegrasdeNegocios()) continue;
        // Set before the duplicate test, so a repeated message still fails the batch: two
        // documents failing with "X" give "X" and CR LF once, and false.
        todas = false;
        if (Erros.find(nota->ErroRegrasdeNegocios()) == std::string::npos)
            Erros += nota->ErroRegrasdeNegocios() + "\r\n";
    }
    return todas;
}

}  // namespace zori
