#pragma once
// Helpers of the checks that every code a writer can emit is one the official schema accepts.
#include "tests/model/EnumeracaoXsd.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace zori::teste {

// The non-empty codes that a writing function gives for the members 0 .. membros-1.
template <typename E, typename Escrita>
std::set<std::string> CodigosEscritos(Escrita escrever, int membros) {
    std::set<std::string> codigos;
    for (int v = 0; v < membros; ++v) {
        std::string codigo = escrever(static_cast<E>(v));
        if (!codigo.empty()) codigos.insert(std::move(codigo));
    }
    return codigos;
}

inline ::testing::AssertionResult ContidoNoSchema(const std::set<std::string>& codigos,
                                                  const std::set<std::string>& permitidos) {
    if (permitidos.empty()) return ::testing::AssertionFailure() << "the schema enumerates nothing";
    std::string fora;
    for (const auto& c : codigos)
        if (!permitidos.contains(c)) fora += " \"" + c + "\"";
    if (codigos.empty()) return ::testing::AssertionFailure() << "no code written";
    if (!fora.empty()) return ::testing::AssertionFailure() << "codes outside the schema:" << fora;
    return ::testing::AssertionSuccess();
}

}  // namespace zori::teste
