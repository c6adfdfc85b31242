#pragma once
// The weighted digit sum behind every modulus-11 check digit of the system: access keys
// (normal and contingency), CPF and CNPJ, country codes, SUFRAMA numbers and the document
// validator's calculator. Each caller keeps its own rule for the remainders 0 and 1.
#include <string_view>

namespace zori {

// The weights a number's digits get, from its rightmost digit leftwards: Inicial, then one
// step toward Final (up or down), starting again at Inicial after Final. Atual, when it
// lies between the two, is the first weight instead of Inicial.
struct TPesosDigito {
    int Inicial = 2;
    int Final = 9;
    int Atual = 0;
};

// Sum of each digit times its weight; any other character counts 0. Parcela, when given,
// turns each product into what is added (the modulus-10 rules add a product's digits).
int SomaPonderada(std::string_view numero, TPesosDigito pesos = {}, int (*Parcela)(int produto) = nullptr);
// SomaPonderada(numero, pesos) modulo 11.
int RestoModulo11(std::string_view numero, TPesosDigito pesos = {});
// 11 minus RestoModulo11, 0 for a remainder of 0 or 1: with the weights 2 to 9, the check
// digit of the access key and of the contingency key; with 2 to 9 or 11, those of CNPJ and CPF.
int DigitoModulo11(std::string_view numero, TPesosDigito pesos = {});

}  // namespace zori
