// The local authority checks the emitter's IE with a rule of its own, written apart from the
// component's validator; on São Paulo's numbers the two must agree, or a document one of
// them passes could meet a refusal the other never shows.
#include <gtest/gtest.h>

#include "component/validador/Validador.h"
#include "tests/authority/server/estado/Identificadores.h"

namespace zori {
namespace {

TEST(IeNaAutoridade, TheAuthorityAndTheValidatorAgreeOnSaoPaulosNumbers) {
    struct TCaso {
        const char* ie;
        bool valida;
    };
    const TCaso casos[] = {
        {"110042490114", true},  {"111111110110", true},  {"123456785016", true},
        {"110042490115", false}, {"110042491114", false}, {"111111111111", false},
        {"123456789012", false}, {"11004249011", false},  {"1100424901140", false},
    };
    for (const TCaso& c : casos) {
        EXPECT_EQ(validador::ValidarIE(c.ie, "SP").empty(), c.valida) << c.ie;
        EXPECT_EQ(autoridade::IeValida(c.ie, "SP"), c.valida) << c.ie;
    }
}

}  // namespace
}  // namespace zori
