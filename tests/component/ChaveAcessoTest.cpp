/*
 * Checks the 44-digit access key from both sides: the generator that joins the fields, and the
 * extractors that read them back by position. Between them stand the rules for the numeric code,
 * which the generator draws when asked and ValidarCodigoDFe accepts or refuses. Drawn keys are
 * passed back through the extractor and both validators, so a change to the layout on one side
 * only shows up here.
 */
#include "component/utilitarios/ChaveAcesso.h"

#include <gtest/gtest.h>

#include <set>

namespace zori::dfeutil {
namespace {

const TDateTime kJulho2024 = TDateTime::Encode(2024, 7, 15, 10, 30);

TEST(ChaveAcesso, BuildsTheKeyFieldByField) {
    // The final 3 is the modulo 11 digit: weights 2 to 9 from the right give 602, remainder 8, and
    // 11 - 8 = 3. The last argument, -1, means no site digit.
    EXPECT_EQ(GerarChaveAcesso(35, kJulho2024, "12.345.678/0001-00", 1, 123, 1, 12345678, 65, -1),
              "3524071234567800010065001000000123112345678"
              "3");
    // A site digit takes position 36 and leaves 7 digits for the code.
    EXPECT_EQ(GerarChaveAcesso(35, kJulho2024, "12.345.678/0001-00", 1, 123, 9, 1234567, 65, 1),
              "3524071234567800010065001000000123911234567"
              "0");
    // A CPF issuer is zero-filled to 14.
    EXPECT_EQ(GerarChaveAcesso(35, kJulho2024, "529.982.247-25", 920, 1, 1, 12345678, 55).substr(6, 14),
              "00052998224725");
}

TEST(ChaveAcesso, OverlongFieldsKeepTheirFirstDigitsAndNegativeCodesWriteZeros) {
    const std::string chave = GerarChaveAcesso(35, kJulho2024, "123456789012345678", 1000, 123, 1, -5, 65);
    ASSERT_EQ(chave.size(), 44u);
    EXPECT_EQ(chave.substr(6, 14), "12345678901234");
    // Cutting keeps the length at 44 but changes the value: series 1000 is written as 100.
    EXPECT_EQ(chave.substr(22, 3), "100");
    EXPECT_EQ(chave.substr(35, 8), "00000000");
    EXPECT_TRUE(ValidarChave(GerarChaveAcesso(35, kJulho2024, "11222333000181", 1, 123, 1, 12345678, 65)));
}

TEST(ChaveAcesso, DrawnCodesAreNeverZeroTheNumberOrAnExcludedCode) {
    EXPECT_FALSE(ValidarCodigoDFe(123, 123));
    // Codes are compared at full width, so 1234567 stands for 01234567, an ascending run.
    for (int excluido : {0, 11111111, 99999999, 12345678, 90123456, 1234567})
        EXPECT_FALSE(ValidarCodigoDFe(excluido, 1));
    for (int excluido : {1111111, 1234567, 9012345, 123456}) EXPECT_FALSE(ValidarCodigoDFe(excluido, 1, 7));
    EXPECT_TRUE(ValidarCodigoDFe(12345678, 1, 7));  // excluded only at its own width
    EXPECT_TRUE(ValidarCodigoDFe(87654321, 1));

    std::set<std::string> codigos;
    for (int i = 0; i < 200; ++i) {
        // Both 0 and -1 ask for a drawn code, unlike the -5 above, which writes zeros.
        for (int pedido : {0, -1}) {
            const std::string chave = GerarChaveAcesso(35, kJulho2024, "11222333000181", 1, 123, 1, pedido, 65);
            const int codigo = ExtrairCodigoChaveAcesso(chave);
            EXPECT_TRUE(ValidarCodigoDFe(codigo, 123)) << chave;
            EXPECT_TRUE(ValidarChave(chave)) << chave;
            codigos.insert(chave.substr(35, 8));
        }
    }
    // 400 keys are drawn from about 100 million codes, so repeats are rare and the limit of 300
    // leaves ample room.
    EXPECT_GT(codigos.size(), 300u);  // drawn, not fixed

    // With a site digit the drawn code fits the 7-digit field whole.
    const int codigo7 = GerarCodigoDFe(5, 7);
    EXPECT_LT(codigo7, 9999999);
    EXPECT_TRUE(ValidarCodigoDFe(codigo7, 5, 7));
}

// clang-format off
TEST(ChaveAcesso, Extractors) {
    const std::string nfce = "35" "2407" "11222333000181" "65" "001" "000000123" "9" "12345678" "3";
    // The "NFe" prefix is skipped before positions are counted.
    EXPECT_EQ(ExtrairUFChaveAcesso("NFe" + nfce), 35);
    EXPECT_EQ(ExtrairCodigoChaveAcesso(nfce), 12345678);
    EXPECT_EQ(ExtrairDigitoChaveAcesso(nfce), 3);
    // Model 59 divides the same 44 digits differently: nine, then six, then a six-digit code
    // before the check digit.
    const std::string sat = "35" "2407" "11222333000181" "59" "000123456" "000001" "654321" "7";
    EXPECT_EQ(ExtrairCodigoChaveAcesso(sat), 654321);
    const std::string mod66 = "35" "2407" "11222333000181" "66" "001" "000000123" "1" "2" "7654321" "4";
    EXPECT_EQ(ExtrairCodigoChaveAcesso(mod66), 7654321);  // after the site digit
    // A short key has no code: 0 like the other extractors, never an error.
    EXPECT_EQ(ExtrairCodigoChaveAcesso("35240711222333"), 0);
    EXPECT_EQ(ExtrairCodigoChaveAcesso(""), 0);
    EXPECT_EQ(ExtrairUFChaveAcesso("x"), 0);
    EXPECT_EQ(ExtrairDigitoChaveAcesso("sem digitos"), 0);
}
// clang-format on

}  // namespace
}  // namespace zori::dfeutil
