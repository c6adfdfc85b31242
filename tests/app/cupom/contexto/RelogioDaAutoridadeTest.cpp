// The gap between the authority's clock and this computer's as the log and the banner say it:
// its size in the largest units that keep it readable, and its sign as this computer's clock
// ahead or behind.
#include "app/cupom/contexto/RelogioDaAutoridade.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quiravel::test {
namespace {

TEST(RelogioDaAutoridade, TheGapInWordsWithItsSign) {
    const std::vector<std::pair<std::int64_t, std::string>> casos = {
        // The authority's clock behind this computer's: this one is ahead.
        {-600, "10 min adiantado"},
        {603, "10 min 3 s atrasado"},
        {45, "45 s atrasado"},
        {-3600, "1 h adiantado"},
        {2 * 86400 - 1, "47 h 59 min atrasado"},
        {-3 * 86400 - 7200, "3 dias adiantado"},
        {0, "em dia"},
    };
    for (const auto& [segundos, palavras] : casos) EXPECT_EQ(DiferencaEmPalavras(segundos), palavras) << segundos;
    EXPECT_EQ(RelogioDoComputador(-600), "o relógio deste computador está 10 min adiantado em relação ao da SEFAZ");
    EXPECT_EQ(RelogioDoComputador(std::nullopt),
              "a diferença entre o relógio deste computador e o da SEFAZ ainda não foi medida");
}

}  // namespace
}  // namespace quiravel::test
