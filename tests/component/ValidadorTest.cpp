/*
 * Covers the checking of CPF and CNPJ, the settings and state of TZORiValidador, the digit
 * calculator TZORiCalcDigito and the display masks. The free checking functions return an empty
 * text for an accepted number. The object returns true or false from Validar and keeps the
 * message, the computed digits and the cleaned number for later reading. Its settings persist from
 * one number to the next, so later steps of a test depend on earlier ones.
 */
#include "component/validador/Validador.h"

#include <gtest/gtest.h>

#include "component/validador/CalculoDigito.h"
#include "component/validador/FormatacaoDocumento.h"
#include "platform/Exception.h"

namespace zori {
namespace {

using validador::ValidarCNPJ;
using validador::ValidarCPF;

TEST(Validador, CpfAndCnpjPublishedNumbersAndTheirOneDigitTwins) {
    // The nine digits weighted 10 to 2 sum to 295, remainder 9 by 11, giving 11 - 9 = 2. With that
    // 2 appended and weights 11 to 2 the sum is 347, remainder 6, giving 5.
    EXPECT_EQ(ValidarCPF("529.982.247-25"), "");
    EXPECT_EQ(ValidarCPF("11144477735"), "");
    EXPECT_EQ(ValidarCPF("529.982.247-24"), "CPF inválido.");
    // The twin above breaks the second check digit and this one the first, so both have to be
    // compared.
    EXPECT_EQ(ValidarCPF("529.982.247-15"), "CPF inválido.");
    EXPECT_EQ(ValidarCNPJ("11.222.333/0001-81"), "");
    EXPECT_EQ(ValidarCNPJ("11444777000161"), "");
    EXPECT_EQ(ValidarCNPJ("11.222.333/0001-82"), "CNPJ inválido.");
    EXPECT_EQ(ValidarCNPJ("11.222.333/0001-71"), "CNPJ inválido.");
}

TEST(Validador, CpfAndCnpjShapeMessages) {
    EXPECT_EQ(ValidarCPF(""), "CPF não pode ser vazio.");
    EXPECT_EQ(ValidarCPF("111.111.111-11"), "CPF inválido !");
    EXPECT_EQ(ValidarCPF("5299822472"), "CPF deve ter 11 dígitos. (Apenas números)");
    // Points and hyphens are dropped from a CPF, but inner spaces are not, so this text doesn't
    // count as eleven digits.
    EXPECT_EQ(ValidarCPF("529 982 247 25"), "CPF deve ter 11 dígitos. (Apenas números)");
    EXPECT_EQ(ValidarCNPJ("00000000000000"), "CNPJ inválido.");
    EXPECT_EQ(ValidarCNPJ("1122233300018"), "CNPJ deve ter 14 dígitos. (Apenas números)");
    // More than 11 digits is read as a CNPJ, whatever its length.
    EXPECT_EQ(validador::ValidarCNPJouCPF("112223330001"), "CNPJ deve ter 14 dígitos. (Apenas números)");
    EXPECT_EQ(validador::ValidarCNPJouCPF("529.982.247-25"), "");
}

TEST(Validador, ShowsTheComputedDigitsWhenAsked) {
    TZORiValidador validador;
    validador.SetExibeDigitoCorreto(true);
    // No type has been set, so the object works as docCPF until told otherwise.
    validador.SetDocumento("52998224724");
    EXPECT_FALSE(validador.Validar());
    EXPECT_EQ(validador.MsgErro(), "CPF inválido... Dígito calculado: 25");
    EXPECT_EQ(validador.DigitoCalculado(), "25");

    validador.SetTipoDocto(TZORiValTipoDocto::docCNPJ);
    validador.SetDocumento("11222333000182");
    EXPECT_FALSE(validador.Validar());
    EXPECT_EQ(validador.MsgErro(), "CNPJ inválido... Digito calculado: 81");

    // Fourteen zeros are refused before any digit is computed: no suffix.
    validador.SetDocumento("00.000.000/0000-00");
    EXPECT_FALSE(validador.Validar());
    EXPECT_EQ(validador.MsgErro(), "CNPJ inválido.");
    // The 81 computed for the previous number must be gone, or a caller would show digits that
    // belong to another document.
    EXPECT_EQ(validador.DigitoCalculado(), "");
}

TEST(Validador, EmptyNumbersAndLengthAdjustment) {
    TZORiValidador validador;
    validador.SetTipoDocto(TZORiValTipoDocto::docEmail);
    // Blanks count as empty, and SetPermiteVazio decides whether an empty number passes.
    validador.SetDocumento("   ");
    EXPECT_FALSE(validador.Validar());
    EXPECT_EQ(validador.MsgErro(), "E-Mail não pode ser vazio.");
    validador.SetPermiteVazio(true);
    // Validar can be repeated after a setting changes, without setting the number again.
    EXPECT_TRUE(validador.Validar());

    validador.SetTipoDocto(TZORiValTipoDocto::docCPF);
    validador.SetPermiteVazio(false);
    validador.SetDocumento("191.822.31-06");  // 019.182.231-06 written without its leading zero
    EXPECT_FALSE(validador.Validar());
    EXPECT_EQ(validador.MsgErro(), "CPF deve ter 11 dígitos. (Apenas números)");
    validador.SetAjustarTamanho(true);
    EXPECT_TRUE(validador.Validar()) << validador.MsgErro();
    EXPECT_EQ(validador.DoctoValidado(), "01918223106");
}

TEST(Validador, NewNumberResetsTheMessageUntilValidated) {
    TZORiValidador validador;
    validador.SetDocumento("52998224725");
    // Until Validar runs, MsgErro holds this fixed text, so an empty message means a number that
    // passed and not one that was merely set.
    EXPECT_EQ(validador.MsgErro(), "Função Validar não foi chamada");
    EXPECT_EQ(validador.DoctoValidado(), "52998224725");
    EXPECT_TRUE(validador.Validar());
    EXPECT_EQ(validador.MsgErro(), "");
    validador.SetDocumento("52998224725");  // the same number: nothing changes
    EXPECT_EQ(validador.MsgErro(), "");
}

TEST(Validador, ReportsThroughTheHandlerAndRaisesOnRequest) {
    TZORiValidador validador;
    std::string recebida;
    validador.SetOnMsgErro([&](const std::string& mensagem) { recebida = mensagem; });
    validador.SetDocumento("11111111111");
    EXPECT_FALSE(validador.Validar());
    EXPECT_EQ(recebida, "CPF inválido !");

    recebida.clear();
    validador.SetRaiseExcept(true);
    try {
        // The number isn't set again: Validar repeats the check and calls the handler anew, which
        // clearing recebida makes visible.
        validador.Validar();
        FAIL() << "expected an exception";
    } catch (const EZORiException& e) {
        EXPECT_STREQ(e.what(), "CPF inválido !");
    }
    EXPECT_EQ(recebida, "CPF inválido !");  // the handler runs before the raise

    // A value outside the enumeration raises as well; the raise setting from above is still on for
    // this call.
    validador.SetTipoDocto(static_cast<TZORiValTipoDocto>(99));
    EXPECT_THROW(validador.Validar(), EZORiException);
}

TEST(CalculoDigito, WeightsRiseOrFallAndRestart) {
    EXPECT_EQ(validador::Modulo11("1234", 2, 9), "3");  // 4x2 + 3x3 + 2x4 + 1x5 = 30, remainder 8

    TZORiCalcDigito calculo;
    calculo.SetMultiplicadorInicial(9);
    calculo.SetMultiplicadorFinal(2);
    calculo.SetDocumento("1111111111");  // weights from the right 9..2 then 9, 8
    calculo.Calcular();
    EXPECT_EQ(calculo.SomaDigitos(), 9 + 8 + 7 + 6 + 5 + 4 + 3 + 2 + 9 + 8);

    // CalculoPadrao puts the weights back to 2 rising to 9; without it the falling 9 to 2 set
    // above would carry over.
    calculo.CalculoPadrao();
    calculo.SetMultiplicadorAtual(5);  // within 2..9: the first weight is 5
    calculo.SetDocumento("11");
    calculo.Calcular();
    EXPECT_EQ(calculo.SomaDigitos(), 5 + 6);

    // The reset also drops the starting weight of 5, so the first weight is 2 again.
    calculo.CalculoPadrao();
    calculo.SetFormulaDigito(TZORiCalcDigFormula::frModulo10);
    calculo.SetDocumento("97");  // 7x2 = 14 counts 1+4; 9x3 = 27 counts 2+7
    calculo.Calcular();
    EXPECT_EQ(calculo.SomaDigitos(), 5 + 9);
    // 5 + 9 = 14 leaves 4 by 10, and 10 - 4 = 6 is the digit.
    EXPECT_EQ(calculo.ModuloFinal(), 4);
    EXPECT_EQ(calculo.DigitoFinal(), 6);
}

TEST(FormatacaoDocumento, MasksAndFillRules) {
    using namespace validador;
    // Each asterisk is one place, filled from the right, with zeros for the places left over: nine
    // places turn 12345 into 000012345.
    EXPECT_EQ(FormatarMascaraNumerica("12345", "**.***.***-*"), "00.001.234-5");
    EXPECT_EQ(FormatarMascaraNumerica("123456789", "***-*"), "678-9");  // leading characters lost
    // Two or five digits are taken as the first part of the code, filled on the left to five and
    // followed by 000. Seven digits are filled on the left to eight instead.
    EXPECT_EQ(FormatarCEP("12345"), "12345-000");
    EXPECT_EQ(FormatarCEP("1234567"), "01234-567");
    EXPECT_EQ(FormatarCEP("12"), "00012-000");
    EXPECT_EQ(FormatarCPF("52998224725"), "529.982.247-25");
    EXPECT_EQ(FormatarCPF("1918223106"), "019.182.231-06");
    EXPECT_EQ(FormatarCNPJ("11222333000181"), "11.222.333/0001-81");
    EXPECT_EQ(FormatarCAEPF("12345678901234"), "123.456.789/012-34");
    // An empty number stays empty and doesn't become a mask full of zeros.
    EXPECT_EQ(FormatarCNPJouCPF(""), "");
    EXPECT_EQ(FormatarCNPJouCPF("11.222.333/0001-81"), "11.222.333/0001-81");
    // ValidarCNPJouCPF reads these same twelve digits as a CNPJ, so the two functions split the
    // cases differently.
    EXPECT_EQ(FormatarCNPJouCPF("112223330001"), "112.223.330-00");  // not 14: a CPF, first 11 kept
    EXPECT_EQ(FormatarPlaca(" abc1d23 "), "ABC-1D23");
    EXPECT_EQ(FormatarCheque("12345"), "001234-5");
    EXPECT_EQ(FormatarPIS("12056789012"), "12.05678.901.2");

    TZORiValidador validador;
    validador.SetTipoDocto(TZORiValTipoDocto::docCNPJ);
    validador.SetDocumento("11222333000181");
    EXPECT_EQ(validador.Formatar(), "11.222.333/0001-81");
    validador.SetTipoDocto(TZORiValTipoDocto::docGTIN);
    validador.SetDocumento("7891234567895");
    // For a GTIN the number comes back without any mask.
    EXPECT_EQ(validador.Formatar(), "7891234567895");
}

}  // namespace
}  // namespace zori
