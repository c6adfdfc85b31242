#pragma once
// An integrator whose answer the test sets, standing in for the integrator program, which
// lies outside the system; it keeps what it was given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "webservices/integrador/ZORiIntegrador.h"

namespace zori::test {

class TIntegradorDeTeste : public TZORiIntegrador {
public:
    // The answer's items, as the integrator program splits them at "|".
    std::vector<std::string> resposta;
    std::vector<std::string> parametrosEnviados;
    int envios = 0;

    std::string Enviar(bool AdicionarNumeroSessao) override {
        EXPECT_TRUE(AdicionarNumeroSessao);
        ++envios;
        parametrosEnviados = Parametros();
        Respostas = resposta;
        return {};
    }
};

}  // namespace zori::test
