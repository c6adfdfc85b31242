/*
 * Feeds the field validators accepted and refused values, mostly in pairs that differ in one
 * digit, so that a failure points to one rule. The checks are plain calls with no shared state.
 * Most answer true or false, but the country check has three results. Where a rule depends on the
 * year or the layout version, the test passes it in, so results do not change with the clock.
 */
#include "component/validador/CamposLayout.h"

#include <gtest/gtest.h>

#include <limits>

namespace zori::dfeutil {
namespace {

TEST(CamposLayout, ExportRegistrationAndDrawbackByYear) {
    EXPECT_TRUE(ValidaRE("", 2024));
    EXPECT_TRUE(ValidaRE("000000000000", 2024));
    // For 2024 the two leading digits may be 23, 24 or 25. The refused values below break one rule
    // each: year 22, a zero sequence, 11 digits, 13 digits, a letter.
    for (const char* re : {"230000000001", "240000000999", "250000000500"}) EXPECT_TRUE(ValidaRE(re, 2024)) << re;
    for (const char* re : {"220000000001", "240000000000", "24000000001", "2400000000012", "24000000000A"})
        EXPECT_FALSE(ValidaRE(re, 2024)) << re;
    EXPECT_TRUE(ValidaRE("000000000001", 2099));  // the next century's first year

    EXPECT_TRUE(ValidaDrawback("241234565", 2024));
    EXPECT_TRUE(ValidaDrawback("20241234565", 2024));  // 11 digits lose the first two
    EXPECT_TRUE(ValidaDrawback("2412.345-65", 2024));
    EXPECT_TRUE(ValidaDrawback("221234560", 2024));
    // The oldest year accepted is two back: 22 passes in 2024 and fails in 2025 with the same
    // digits.
    EXPECT_FALSE(ValidaDrawback("221234560", 2025));
    EXPECT_FALSE(ValidaDrawback("241234566", 2024));
    EXPECT_FALSE(ValidaDrawback("24123456", 2024));

    EXPECT_TRUE(ValidaRECOPI("20240000000000000132"));
    EXPECT_TRUE(ValidaRECOPI("2013.1234.5678.9012.3404"));
    // The last two digits are both checked: this value alters the final one, the next value the
    // one before it.
    EXPECT_FALSE(ValidaRECOPI("20240000000000000133"));
    EXPECT_FALSE(ValidaRECOPI("20240000000000000142"));
    EXPECT_FALSE(ValidaRECOPI("2024000000000000013"));
}

TEST(CamposLayout, CodedFields) {
    EXPECT_TRUE(ValidaNVE("AB1234"));
    for (const char* nve : {"A12345", "AB123", "AB12C4", "AB12345"}) EXPECT_FALSE(ValidaNVE(nve)) << nve;

    EXPECT_TRUE(ValidarCListServ(101));
    EXPECT_TRUE(ValidarCListServ(1401));
    EXPECT_TRUE(ValidarCListServ(4001));
    EXPECT_FALSE(ValidarCListServ(714));
    EXPECT_FALSE(ValidarCListServ(0));

    EXPECT_TRUE(ValidarMod(1, 3.10));
    EXPECT_FALSE(ValidarMod(2, 3.10));
    EXPECT_TRUE(ValidarMod(2, 4.00));
    EXPECT_FALSE(ValidarMod(3, 4.00));
    // Comparisons with NaN are false, so the version test must be written so that this case ends
    // in refusal.
    EXPECT_FALSE(ValidarMod(2, std::numeric_limits<double>::quiet_NaN()));

    EXPECT_TRUE(ValidarUF("EX"));
    EXPECT_TRUE(ValidarUF("SP"));
    // The whole text must equal one code. A plain substring search in a dotted list would let
    // "AC.AL", "." or the empty text through.
    for (const char* uf : {"sp", "", " SP", "XX", "AC.AL", "."}) EXPECT_FALSE(ValidarUF(uf)) << uf;

    EXPECT_TRUE(ValidarISUF("200106023"));
    EXPECT_TRUE(ValidarISUF("20.0106.023"));
    EXPECT_FALSE(ValidarISUF("200106024"));
    EXPECT_FALSE(ValidarISUF("20010602"));
}

TEST(CamposLayout, CountryCodes) {
    EXPECT_EQ(ValidarCodigoPais(1058), 1);  // Brazil
    EXPECT_EQ(ValidarCodigoPais(132), 1);   // written 0132 in the list
    EXPECT_EQ(ValidarCodigoPais(1236), 0);  // not listed, 4th digit is the check digit of 123
    EXPECT_EQ(ValidarCodigoPais(1120), 0);  // remainder 0 with a final 0
    // Three results: 1 for a listed code, 0 for an unlisted one whose last digit fits, -1 when it
    // does not fit.
    EXPECT_EQ(ValidarCodigoPais(1121), -1);
    EXPECT_EQ(ValidarCodigoPais(1235), -1);
}

TEST(CamposLayout, MunicipalityCodes) {
    for (int codigo : {3550308, 3304557, 5300108, 1302603, 9999999, 2201919, 5203962})
        EXPECT_TRUE(ValidarMunicipio(codigo)) << codigo;
    // 2201910 shares its first six digits with a listed exception: only the list decides.
    for (int codigo : {2201910, 3550309, 3500005, 355030, 9950308, 35503080})
        EXPECT_FALSE(ValidarMunicipio(codigo)) << codigo;
}

TEST(CamposLayout, ValidatorChecksAsBooleans) {
    EXPECT_TRUE(ValidarIE("110.042.490.114", "SP"));
    EXPECT_FALSE(ValidarIE("110.042.490.115", "SP"));
    EXPECT_TRUE(ValidarCNPJouCPF("11.222.333/0001-81"));
    EXPECT_TRUE(ValidarCNPJouCPF("529.982.247-25"));
    EXPECT_FALSE(ValidarCNPJouCPF("112223330001"));
    EXPECT_TRUE(ValidarCNPJ("11222333000181"));
    EXPECT_TRUE(ValidarCPF("52998224725"));
    // Weights 1 and 3 alternate: the first twelve digits sum to 73, and 80 - 73 gives the final 7.
    EXPECT_TRUE(ValidarGTIN("7891000315507"));
    EXPECT_FALSE(ValidarGTIN("7891000315508"));
    // The check digit is right here (1 + 4x3 = 13, 20 - 13 = 7), so the prefix alone causes the
    // refusal.
    EXPECT_FALSE(ValidarPrefixoGTIN("1400000000007"));
}

}  // namespace
}  // namespace zori::dfeutil
