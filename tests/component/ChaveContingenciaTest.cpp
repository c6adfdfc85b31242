/*
 * Covers the 36-digit contingency key: a body of 35 digits built from the document's data, plus
 * one check digit. Dados gives a valid outgoing document, and the tests copy it and alter the
 * fields under study. GerarDigito_Contigencia is also called directly, because its result for a
 * short body is part of the contract.
 */
#include "component/utilitarios/ChaveContingencia.h"

#include <gtest/gtest.h>

#include "platform/ZORiDFeException.h"

namespace zori::dfeutil {
namespace {

TDadosChaveContingencia Dados() {
    TDadosChaveContingencia dados;
    dados.ufDestinatario = "SP";
    dados.cMunDestinatario = 3550308;
    dados.cMunEmitente = 4106902;
    dados.tpNF = TpcnTipoNFe::tnSaida;
    dados.tpEmis = TpcnTipoEmissao::teFSDA;
    dados.cnpjCpfDestinatario = "11222333000181";
    // The four decimals show that cents are cut, not rounded: the key holds 123456, where rounding
    // would give 123457.
    dados.vNF = *Currency::Parse("1234.5678");
    dados.vICMS = *Currency::Parse("10");
    dados.dEmi = TDateTime::Encode(2024, 7, 5);
    return dados;
}

// clang-format off
TEST(ChaveContingencia, FieldsAndCheckDigit) {
    const std::string chave = GerarChaveContingencia(Dados());
    ASSERT_EQ(chave.size(), 36u);
    EXPECT_EQ(chave.substr(0, 35), "35" "5" "11222333000181" "00000000123456" "1" "2" "05");
    int digito = -1;
    EXPECT_TRUE(GerarDigito_Contigencia(digito, chave.substr(0, 35)));
    // This only shows that key and digit function agree; the digit's value is worked out by hand
    // in the next test.
    EXPECT_EQ(chave.substr(35), std::to_string(digito));

    TDadosChaveContingencia entrada = Dados();
    entrada.tpNF = TpcnTipoNFe::tnEntrada;  // an incoming document takes the issuer's state
    entrada.tpEmis = TpcnTipoEmissao::teNormal;
    entrada.cnpjCpfDestinatario = "52998224725";
    // Normal emission is written as 0, and an 11-digit CPF is zero-filled to 14.
    EXPECT_EQ(GerarChaveContingencia(entrada).substr(0, 17), "41" "0" "00052998224725");

    TDadosChaveContingencia exterior = Dados();
    exterior.ufDestinatario = "EX";
    exterior.cMunDestinatario = 9999999;
    exterior.cnpjCpfDestinatario = "";
    EXPECT_EQ(GerarChaveContingencia(exterior).substr(0, 17), "99" "5" "00000000000000");
}
// clang-format on

TEST(ChaveContingencia, DigitOfTheBody) {
    int digito = -1;
    EXPECT_FALSE(GerarDigito_Contigencia(digito, "3551122233300018100000000123456120"));  // 34 digits
    // On failure the output is set to 0 and does not keep the -1 it came in with, so callers must
    // look at the returned bool.
    EXPECT_EQ(digito, 0);
    // 4x3 + 3x5 + 2x5 = 37 over the first three, the rest zero: remainder 4.
    EXPECT_TRUE(GerarDigito_Contigencia(digito, "35500000000000000000000000000000000"));
    // The digit is 11 - 4 = 7.
    EXPECT_EQ(digito, 7);
}

TEST(ChaveContingencia, RefusesABodyThatIsNot35Digits) {
    TDadosChaveContingencia semMunicipio = Dados();
    semMunicipio.cMunDestinatario = 0;
    TDadosChaveContingencia formatado = Dados();
    formatado.cnpjCpfDestinatario = "11.222.333/0001-81";
    TDadosChaveContingencia longo = Dados();
    longo.vNF = *Currency::Parse("1000000000000");  // 15 digits in cents
    TDadosChaveContingencia negativo = Dados();
    negativo.vNF = *Currency::Parse("-1");
    // Nothing is cut or cleaned to fit: punctuation, a minus sign or a value wider than its 14
    // digits throws, so callers must pass bare digits.
    for (const TDadosChaveContingencia& dados : {semMunicipio, formatado, longo, negativo})
        EXPECT_THROW(GerarChaveContingencia(dados), EZORiDFeException);
}

}  // namespace
}  // namespace zori::dfeutil
