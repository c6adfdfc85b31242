/*
 * Pins the lookup rules shared by the code tables, using a small enumeration whose table has
 * duplicates on purpose. Reading and writing both take the last matching row, a failed read takes
 * the first row's member, and an unknown member writes empty text.
 */
#include "model/Conversao.h"

#include <gtest/gtest.h>

namespace zori {
namespace {

// The fixed underlying type makes the casts of 9 and 255 below well defined.
enum class TCor : std::uint8_t { Azul, Verde, Vermelho, Amarelo };

// Rows out of member order, a member with two codes and a code with two members.
constexpr auto cCor = TabelaDeCodigos<TCor>({
    {"V", TCor::Verde},
    {"A", TCor::Azul},
    {"AZ", TCor::Azul},
    {"X", TCor::Vermelho},
    {"X", TCor::Amarelo},
});

TEST(MecanismoDeConversao, LeituraDaUltimaLinhaQueCasa) {
    bool ok = false;
    EXPECT_EQ(StrToEnumerado<TCor>(ok, "x", cCor), TCor::Amarelo);
    EXPECT_TRUE(ok);
    EXPECT_EQ(StrToEnumerado<TCor>(ok, "az", cCor), TCor::Azul);
    EXPECT_TRUE(ok);
}

TEST(MecanismoDeConversao, FalhaDaOMembroDaPrimeiraLinha) {
    bool ok = true;
    EXPECT_EQ(StrToEnumerado<TCor>(ok, "B", cCor), TCor::Verde);
    EXPECT_FALSE(ok);
    ok = true;
    EXPECT_EQ(StrToEnumerado<TCor>(ok, "", cCor), TCor::Verde);
    EXPECT_FALSE(ok);
}

// Reading "A" and writing the result gives "AZ", so two codes for one member do not survive a
// round trip.
TEST(MecanismoDeConversao, EscritaDaUltimaLinhaDoMembro) {
    EXPECT_EQ(EnumeradoToStr<TCor>(TCor::Azul, cCor), "AZ");
    EXPECT_EQ(EnumeradoToStr<TCor>(TCor::Vermelho, cCor), "X");
    EXPECT_EQ(EnumeradoToStr<TCor>(static_cast<TCor>(9), cCor), "");
}

// Here the value is the index, so the codes must stand in member order: Vermelho is 2 and gives
// "r".
TEST(MecanismoDeConversao, EscritaPorOrdinalNaoPassaDoFimDaTabela) {
    constexpr std::string_view codigos[] = {"a", "v", "r", "m"};
    EXPECT_EQ(EnumeradoToStr2(TCor::Vermelho, codigos), "r");
    EXPECT_EQ(EnumeradoToStr2(static_cast<TCor>(4), codigos), "");
    EXPECT_EQ(EnumeradoToStr2(static_cast<TCor>(255), codigos), "");
}

TEST(MecanismoDeConversao, CaixaSoDasLetrasAscii) {
    static_assert(MesmoCodigo("10PART", "10part"));
    static_assert(!MesmoCodigo("10part", "10part "));
    static_assert(!MesmoCodigo("SN", "S"));
    // 0x87 and 0xA7 differ by 0x20, the same gap as between "A" and "a", so folding must be
    // limited to ASCII letters.
    EXPECT_FALSE(MesmoCodigo("\xC3\x87", "\xC3\xA7"));  // Ç and ç differ outside ASCII
}

}  // namespace
}  // namespace zori
