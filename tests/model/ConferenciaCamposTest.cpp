/*
 * Pins the results of the checks on year-month, state code, digits, CPF and CNPJ, and of two text
 * helpers, with inputs on both sides of each limit.
 */
#include "model/ConferenciaCampos.h"

#include <gtest/gtest.h>

#include "model/TextoAuxiliar.h"

namespace zori::auxiliar {
namespace {

TEST(ConferenciaCampos, YearMonthStateCodeAndDigits) {
    EXPECT_TRUE(ValidarAAMM("2401"));
    EXPECT_TRUE(ValidarAAMM("2412"));
    for (const char* invalido : {"2400", "2413", "241", "24AB", "24011", ""}) EXPECT_FALSE(ValidarAAMM(invalido));

    for (int codigo : {11, 17, 21, 29, 31, 33, 35, 41, 43, 50, 53, 90, 91}) EXPECT_TRUE(ValidarCodigoUF(codigo));
    // 30, 34 and 36 lie among valid codes, so a plain range check would not pass here.
    for (int codigo : {0, 1, 10, 18, 30, 34, 36, 99, 135}) EXPECT_FALSE(ValidarCodigoUF(codigo)) << codigo;

    EXPECT_TRUE(ValidarNumeros("0123"));
    EXPECT_FALSE(ValidarNumeros(""));
    EXPECT_FALSE(ValidarNumeros("12 3"));
}

TEST(ConferenciaCampos, CpfAndCnpjAsTheValidatorSeesThem) {
    EXPECT_TRUE(ValidarCPF("529.982.247-25"));
    EXPECT_FALSE(ValidarCPF("529.982.247-24"));
    // Repeated digits satisfy the check-digit arithmetic, so this refusal needs a rule of its own.
    EXPECT_FALSE(ValidarCPF("111.111.111-11"));
    EXPECT_FALSE(ValidarCPF(""));
    EXPECT_TRUE(ValidarCNPJ("11.222.333/0001-81"));
    EXPECT_TRUE(ValidarCNPJ(" 11222333000181 "));
    // Outer spaces are dropped, an inner one is not.
    EXPECT_FALSE(ValidarCNPJ("11 222333000181"));
    EXPECT_FALSE(ValidarCNPJ("00000000000000"));
}

TEST(TextoAuxiliar, ZeroFillKeepsTheLastCharactersAndPositionsCountFromOne) {
    EXPECT_EQ(IntToStrZero(7, 3), "007");
    EXPECT_EQ(IntToStrZero(12345, 3), "345");
    EXPECT_EQ(IntToStrZero(5, 0), "");
    // Starting at 4 skips the match at 3; 0 means not found.
    EXPECT_EQ(RetornarPosEx("ab", "xxabab", 4), 5u);
    EXPECT_EQ(RetornarPosEx("ab", "xxabab", 1), 3u);
    EXPECT_EQ(RetornarPosEx("ab", "xxabab", 6), 0u);
    EXPECT_EQ(RetornarPosEx("", "xxabab", 1), 0u);
}

}  // namespace
}  // namespace zori::auxiliar
