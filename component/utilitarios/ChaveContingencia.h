#pragma once
// The 36-digit contingency key printed on a document issued in contingency on security
// paper (FS-DA) or in the national contingency environments: it lets the recipient's
// state, the issuer's tax situation and the amounts be read off the paper.
#include <string>
#include <string_view>

#include "model/ConversaoGeral.h"
#include "platform/Currency.h"
#include "platform/DateTime.h"

namespace zori::dfeutil {

// What the key takes from a document.
struct TDadosChaveContingencia {
    std::string_view ufDestinatario;  // "EX" for a foreign recipient
    int cMunDestinatario = 0;
    int cMunEmitente = 0;
    TpcnTipoNFe tpNF = TpcnTipoNFe::tnSaida;
    TpcnTipoEmissao tpEmis = TpcnTipoEmissao::teNormal;
    std::string_view cnpjCpfDestinatario;
    Currency vNF;
    Currency vICMS;
    Currency vST;
    TDateTime dEmi;
};

// The check digit of the 35-digit body: weights "43298765432987654329876543298765432",
// 11 minus the remainder, 0 for a remainder of 0 or 1. True only for exactly 35 digits;
// with fewer the digit is 0.
bool GerarDigito_Contigencia(int& digito, std::string_view chave);

// 35 digits and their check digit:
//   state (2: "99" abroad, else the first two digits of the recipient's municipality code
//   for an outgoing document, the issuer's otherwise), emission type (1: its code for
//   contingency, FS-DA, SVC-AN and SVC-RS, else 0), recipient CNPJ/CPF (14, zeros abroad),
//   vNF in cents (14), ICMS present (1: 1 yes, 2 no), ST present (1), day of emission (2).
// Raises EZORiDFeException when these fields do not make 35 digits (a municipality code
// without a state prefix, a recipient number or a total too long for its field, a
// negative total): a key of the wrong length must never reach a printed document.
std::string GerarChaveContingencia(const TDadosChaveContingencia& dados);

}  // namespace zori::dfeutil
