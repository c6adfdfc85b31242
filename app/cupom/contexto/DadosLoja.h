#pragma once
// What the coupon work reads from the store's settings row (PADRAO), read once per coupon so
// every step sees the same values, and the rules that follow from the store's state.
#include <string>
#include <string_view>

namespace quiravel {

struct TDadosLoja {
    // ESTADO trimmed and in upper case ("sp " is SP).
    std::string Estado;
    // The digits of CGC.
    std::string CNPJ;
    // INFORMARRESPTECNICA is "Y": every coupon carries the technical-responsible group.
    bool InformarRespTec = false;
};

// In SP and CE a coupon goes out as a normal issue dated the moment it is sent, and its row
// is dated the day it was authorised; elsewhere it goes out as an offline issue with its
// own dates.
bool EnvioComDataAtual(std::string_view Estado);

// The IBGE code of a state abbreviation (upper case, exact), the authority's organ code of
// an event; -1 for anything else.
int UFtocOrgao(std::string_view UF);

}  // namespace quiravel
