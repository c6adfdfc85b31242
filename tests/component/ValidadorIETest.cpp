/*
 * Checks state registration numbers, whose length, fixed digits and check digits depend on the
 * state given with them. A table of accepted numbers, each with a twin that fails on a check
 * digit, is run through ValidarIE. Further tests cover the refusals about characters, length and
 * pattern, the options set on TZORiValidador, and the masks of FormatarIE. An empty message means
 * the number was accepted.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "component/validador/FormatacaoDocumento.h"
#include "component/validador/Validador.h"

namespace zori {
namespace {

using validador::ValidarIE;

// The twin has to keep the length and fixed digits of the accepted number, or it would be refused
// with a pattern message instead of the check digit one expected below. The changed digit need not
// be the last: 123456785120 of SP becomes 123456786120, because its ninth digit is a check digit
// too.
struct Exemplo {
    const char* uf;
    const char* valida;
    const char* gemea;  // the same number with one check digit changed
};

// Examples published by the state tax offices, every state and every form of a state.
// clang-format off
const std::vector<Exemplo> kExemplos = {
    {"AC", "01.004.823/001-12", "0100482300113"}, {"AC", "012345679", "012345678"},
    {"AL", "240000048", "240000049"},             {"AP", "030123459", "030123458"},
    {"AP", "030170011", "030170012"},             {"AP", "030190231", "030190232"},
    {"AM", "99.999.999-0", "999999991"},          {"BA", "100000306", "100000307"},
    {"BA", "123456-63", "12345664"},              {"BA", "123456748", "123456749"},
    {"CE", "06000001-5", "060000016"},            {"DF", "07300001001-09", "0730000100108"},
    {"ES", "999999990", "999999991"},             {"GO", "10.987.654-7", "109876548"},
    {"GO", "101031051", "101031050"},             {"MA", "120000385", "120000386"},
    {"MT", "0013000001-9", "00130000018"},        {"MT", "130000019", "130000018"},
    {"MS", "283123451", "283123452"},             {"MG", "062.307.904/0081", "0623079040082"},
    {"MG", "1234567890179", "1234567890178"},     {"PA", "15-999999-5", "159999996"},
    {"PB", "16012345-3", "160123454"},            {"PR", "123.45678-50", "1234567851"},
    {"PE", "0321418-40", "032141841"},            {"PE", "18.1.001.0000004-9", "18100100000048"},
    {"PI", "193016567", "193016568"},             {"RJ", "99.999.99-3", "99999994"},
    {"RN", "20.040.040-1", "200400402"},          {"RN", "20.0.040.040-0", "2000400401"},
    {"RS", "224/3658792", "2243658793"},          {"RO", "101.62521-3", "101625214"},
    {"RO", "0000000062521-3", "00000000625214"},  {"RR", "24006628-1", "240066282"},
    {"SC", "251.040.852", "251040853"},           {"SP", "110.042.490.114", "110042490115"},
    {"SP", "123456785120", "123456786120"},       {"SP", "P-01100424.3/002", "P011004244002"},
    {"SP", "P123456785123", "P123456784123"},     {"SE", "27123456-3", "271234564"},
    {"TO", "29.01.022783-6", "29010227837"},      {"TO", "290227836", "290227837"},
};
// clang-format on

TEST(ValidadorIE, PublishedNumbersOfEveryStateAndTheirTwins) {
    // Punctuation is dropped before the check: 01.004.823/001-12 is accepted as the 13 digits
    // 0100482300112.
    for (const Exemplo& exemplo : kExemplos) {
        EXPECT_EQ(ValidarIE(exemplo.valida, exemplo.uf), "") << exemplo.uf << " " << exemplo.valida;
        EXPECT_EQ(ValidarIE(exemplo.gemea, exemplo.uf),
                  std::string("Insc.Estadual inválida para ") + exemplo.uf + " Dígito verificador inválido.")
            << exemplo.uf << " " << exemplo.gemea;
    }
}

TEST(ValidadorIE, ExemptNumbersStateAndCharacters) {
    // The exempt word is accepted with outer spaces and in lower or mixed case, and the next line
    // shows that it needs no state.
    EXPECT_EQ(ValidarIE(" isento ", "SP"), "");
    EXPECT_EQ(ValidarIE("Isento", ""), "");
    EXPECT_EQ(ValidarIE("123456785120", ""), "Informe a UF no campo Complemento");
    EXPECT_EQ(ValidarIE("123456785120", "XX"), "UF inválido: XX");
    // A lone digit gets the character message and not the length one, which an 8-digit number for
    // AL gets in the next test.
    EXPECT_EQ(ValidarIE("1", "SP"), "Caracteres inválidos na Inscrição Estadual");
    // Spaces around the exempt word were ignored, but a space inside a number is refused.
    EXPECT_EQ(ValidarIE("12 3456", "SP"), "Caracteres inválidos na Inscrição Estadual");
    // A leading letter is not refused as such, since the P numbers of SP pass in the table.
    EXPECT_EQ(ValidarIE("A12345678", "SP"), "Caracteres inválidos na Inscrição Estadual");
}

TEST(ValidadorIE, LengthAndPatternMessages) {
    // Positions are counted from 1 at the left, and the space at the end belongs to the message.
    EXPECT_EQ(ValidarIE("123456789", "AC"), "Insc.Estadual inválida para AC Dígito 1 deveria ser 0 ");
    EXPECT_EQ(ValidarIE("250000048", "AL"), "Insc.Estadual inválida para AL Dígito 2 deveria ser 4 ");
    // When a position admits several digits they are listed with commas: 7 or 8 here, where the
    // number has 9.
    EXPECT_EQ(ValidarIE("0930000100109", "DF"), "Insc.Estadual inválida para DF Dígito 2 deveria ser 7,8 ");
    EXPECT_EQ(ValidarIE("24000004", "AL"),
              "Insc.Estadual inválida para AL Tamanho inválido: Esperado 9 caracteres, mas foram digitados "
              "somente 8 caracteres.");
    // EX is accepted as a state but has an expected length of 0, so this number fails on its
    // length.
    EXPECT_EQ(ValidarIE("123456789", "EX"),
              "Insc.Estadual inválida para EX Tamanho inválido: Esperado 0 caracteres, mas foram digitados "
              "somente 9 caracteres.");
    // Goiás numbers start with 10, 11 or 20 to 29; the prefix message stands when nothing
    // later fails.
    EXPECT_EQ(ValidarIE("159999995", "GO"), "Insc.Estadual inválida para GO Prefixo IE Inválido 10 ou 11 / 20 a 29");
}

TEST(ValidadorIE, AdjustedLengthAndComputedDigit) {
    TZORiValidador validador;
    validador.SetTipoDocto(TZORiValTipoDocto::docInscEst);
    validador.SetComplemento("AL");
    validador.SetAjustarTamanho(true);
    validador.SetDocumento("40000048");  // filled to 040000048: the pattern wants 2 first
    EXPECT_FALSE(validador.Validar());
    EXPECT_EQ(validador.MsgErro(), "Insc.Estadual inválida para AL Dígito 1 deveria ser 2 ");
    // The filled number can be read even after a refusal.
    EXPECT_EQ(validador.DoctoValidado(), "040000048");

    // Settings stay on the object, so filling still applies, now to the 8 digits of RJ instead of
    // the 9 of AL.
    validador.SetComplemento("RJ");
    validador.SetDocumento("9999999");  // filled to 09999999, refused by the pattern
    EXPECT_FALSE(validador.Validar());
    EXPECT_EQ(validador.MsgErro(), "Insc.Estadual inválida para RJ Dígito 1 deveria ser 1,7,8,9 ");

    validador.SetComplemento("SP");
    validador.SetAjustarTamanho(false);
    validador.SetExibeDigitoCorreto(true);
    validador.SetDocumento("110042490115");
    EXPECT_FALSE(validador.Validar());
    // Weights 3, 2, 10, 9 down to 2 over the first eleven digits sum to 125, remainder 4 by 11,
    // while the number ends in 5.
    EXPECT_EQ(validador.MsgErro(), "Insc.Estadual inválida para SP Dígito verificador inválido... Calculado: 4");
}

TEST(ValidadorIE, MasksAndFormatting) {
    using validador::FormatarIE;
    EXPECT_EQ(FormatarIE("123456785120", "SP"), "123.456.785.120");
    EXPECT_EQ(FormatarIE("P011004243002", "sp"), "P-01100424.3/002");
    // The exempt word comes back unmasked and with its case unchanged.
    EXPECT_EQ(FormatarIE("isento", "SP"), "isento");
    EXPECT_EQ(FormatarIE("0623079040081", "MG"), "062.307.904/0081");
    EXPECT_EQ(FormatarIE("0100482300112", "AC"), "01.004.823/001-12");
    // PE and TO have two masks each, and the length picks one: 14 or 9 digits for PE, 11 or 9 for
    // TO.
    EXPECT_EQ(FormatarIE("18100100000049", "PE"), "18.1.001.0000004-9");
    EXPECT_EQ(FormatarIE("032141840", "PE"), "0321418-40");
    EXPECT_EQ(FormatarIE("29010227836", "TO"), "29.01.022783-6");
    EXPECT_EQ(FormatarIE("290227836", "TO"), "29.022.783-6");
    EXPECT_EQ(FormatarIE("12345", "EX"), "12345");

    TZORiValidador validador;
    validador.SetTipoDocto(TZORiValTipoDocto::docInscEst);
    validador.SetComplemento("RS");
    validador.SetDocumento("2243658792");
    // Formatar takes the state from the complement and works without a call to Validar first.
    EXPECT_EQ(validador.Formatar(), "224/3658792");
}

}  // namespace
}  // namespace zori
