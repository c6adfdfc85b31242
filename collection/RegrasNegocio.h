#pragma once
// The business-rule pre-check: a document's model checked, before it is sent, against the
// tax authority's rejection rules, so that a document the authority would refuse is caught
// and corrected locally. Each broken rule is reported with the authority's own code and
// text ("703-Rejeição: Data-Hora de Emissão posterior ao horário de recebimento"); item
// rules end with the item's number ("[nItem: 2]"). The check reads the model only and
// never raises for a broken rule.
#include <string>

#include "model/NFe.h"

namespace zori {

// What the check needs besides the model.
struct TContextoRegras {
    int UFCodigo = 0;  // IBGE code of the configured state
    TpcnTipoAmbiente Ambiente = TpcnTipoAmbiente::taHomologacao;
    TpcnTipoEmissao FormaEmissao = TpcnTipoEmissao::teNormal;  // the configured emission type
    // When the check starts, in the configured zone. The authority is taken to receive the
    // document five minutes later, and the date rules compare with that moment.
    TDateTime Inicio;
};

// Every rule `nfe` breaks, in the rules' order: "Erro(s) nas Regras de negócios da nota: "
// + nNF + CR LF, then each message followed by CR LF. Empty when no rule is broken.
std::string ValidarRegrasdeNegocios(const TNFe& nfe, const TContextoRegras& contexto);

// Whether the digits of infNFe.ID are the fields an access key is made of: state, year and
// month of the emission, issuer, model, series, number, emission type and numeric code.
// The check digit is not compared.
bool ValidarConcatChave(const TNFe& nfe);

}  // namespace zori
