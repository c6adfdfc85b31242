#pragma once
// One conversion pair seen through integers, so that a single parameterised test checks
// the shared rules on every pair: round trip of each member, the fallback of the first
// row for an unknown or blank-padded text, case-insensitive reading, and the empty text
// for a value beyond the last member.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace zori::teste {

struct TParConversao {
    std::string nome;
    std::function<std::string(int)> escrever;
    std::function<int(bool&, std::string_view)> ler;
    int membros = 0;        // declared members are 0 .. membros-1
    int primeiraLinha = 0;  // the reading fallback
    bool naoInformado255 = false;
    std::map<int, int> lidoComo;  // members whose written code reads back as another member
};

inline std::ostream& operator<<(std::ostream& os, const TParConversao& par) { return os << par.nome; }

template <typename E, typename Escrita, typename Leitura>
TParConversao Par(std::string nome, Escrita escrever, Leitura ler, int membros, E primeiraLinha,
                  std::initializer_list<std::pair<E, E>> lidoComo = {}, bool naoInformado255 = false) {
    TParConversao par;
    par.nome = std::move(nome);
    par.escrever = [escrever](int v) { return escrever(static_cast<E>(v)); };
    par.ler = [ler](bool& ok, std::string_view s) { return static_cast<int>(ler(ok, s)); };
    par.membros = membros;
    par.primeiraLinha = static_cast<int>(primeiraLinha);
    par.naoInformado255 = naoInformado255;
    for (const auto& [de, para] : lidoComo) par.lidoComo[static_cast<int>(de)] = static_cast<int>(para);
    return par;
}

// For the three enumerations that keep "not informed" as 255.
template <typename E, typename Escrita, typename Leitura>
TParConversao ParCom255(std::string nome, Escrita escrever, Leitura ler, int membros, E primeiraLinha) {
    return Par<E>(std::move(nome), escrever, ler, membros, primeiraLinha, {}, true);
}

// The rules are TEST_Ps of this fixture (ParDeConversaoTest.cpp); each code family
// instantiates it with its pairs.
class RegrasDoPar : public ::testing::TestWithParam<TParConversao> {};

}  // namespace zori::teste
