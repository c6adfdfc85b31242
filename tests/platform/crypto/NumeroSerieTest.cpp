// The one rule for a certificate's serial number, shared by the settings, the security layer
// and the store selection.
#include "platform/crypto/NumeroSerie.h"

#include <gtest/gtest.h>

#include <string>

namespace zori {
namespace {

TEST(NumeroSerie, DropsEveryBlankAndTabAndRaisesTheLetters) {
    const struct {
        std::string entrada;
        std::string esperado;
    } casos[] = {
        {"0a1b2c3d", "0A1B2C3D"},
        {" 0a 1b 2c 3d ", "0A1B2C3D"},
        {"0a\t1b\t2c", "0A1B2C"},
        {"\t 0A 1B\t", "0A1B"},
        {"0A1B\r\n", "0A1B"},
        {"", ""},
        {" \t ", ""},
    };
    for (const auto& caso : casos) EXPECT_EQ(NormalizarNumeroSerie(caso.entrada), caso.esperado) << caso.entrada;
}

}  // namespace
}  // namespace zori
