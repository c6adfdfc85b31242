/*
 * Checks the Brazilian text of numbers, with a decimal comma and points between thousands, both
 * through a mask and in the shortest form.
 */
#include "platform/FormatFloat.h"

#include <gtest/gtest.h>

namespace zori {
namespace {

TEST(FormatFloat, MasksWithBrazilianSeparators) {
    struct Caso {
        const char* mascara;
        double valor;
        const char* esperado;
    };
    // In a mask the comma asks for groups and the point starts the decimals, the reverse of the
    // output. A 0 is always written, a # only when its digit is needed. A value that rounds to
    // zero loses its sign, as -0.001 does.
    const Caso casos[] = {
        {",0.00", 1234.5, "1.234,50"},
        {",0.00", -1234567.891, "-1.234.567,89"},
        {",0.00", 999.999, "1.000,00"},
        {",0.00", -0.001, "0,00"},
        {"0", 2.5, "3"},          // half away from zero
        {"0", 1234.4, "1234"},    // no groups without ","
        {"0.00", 2.345, "2,35"},  // rounded on the decimal text, not the binary value
        {"0.00", 0.995, "1,00"},
        {",0.0000", 1.5, "1,5000"},
        {"#,##0.00", 0.5, "0,50"},
        {"0.##", 1.5, "1,5"},
        {"0.##", 2.0, "2"},
        {"\"R$ \",0.00", 10, "R$ 10,00"},
        {"0.00 %;(0.00)", 7.25, "7,25 %"},
    };
    for (const Caso& c : casos) EXPECT_EQ(FormatFloatBR(c.mascara, c.valor), c.esperado) << c.mascara << " " << c.valor;
}

TEST(FormatFloat, ShortestText) {
    EXPECT_EQ(FloatToStrBR(3), "3");
    EXPECT_EQ(FloatToStrBR(3.5), "3,5");
    EXPECT_EQ(FloatToStrBR(-0.25), "-0,25");
}

}  // namespace
}  // namespace zori
