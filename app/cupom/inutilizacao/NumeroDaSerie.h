#pragma once
// A number of the store's numbering in one environment: the issuer, the model, the series and
// the number. A number is given to one sale, or voided, once in each environment; what this
// monitor learns of it (voided, or used by a sale) is known by these and never by the ID of a
// voiding, which carries the year its request was sent.
#include <string>

#include "model/ConversaoGeral.h"
#include "platform/DateTime.h"

namespace quiravel {

struct TNumeroDaSerie {
    std::string CNPJ;  // digits
    int Modelo = 0;
    int Serie = 0;
    int Numero = 0;
    zori::TpcnTipoAmbiente Ambiente = zori::TpcnTipoAmbiente::taHomologacao;

    bool operator==(const TNumeroDaSerie&) const = default;
};

// When this monitor learnt that a number is used (its voiding refused 241): the authority's
// instant, as kept from now on; an entry an earlier version kept holds the monitor's clock at
// the time, or the authority's, and says not which (NoRelogioDaAutoridade false).
struct TNumeroUsado {
    zori::TDateTime Desde;
    bool NoRelogioDaAutoridade = true;
};

}  // namespace quiravel
