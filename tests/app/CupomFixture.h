#pragma once
// A cycle fixture for the coupon work: coupon rows with text columns set by parameter (XML
// with quotes and long texts), and the data module connected with a coupon row open.
#include <string>
#include <utility>
#include <vector>

#include "tests/app/CycleFixture.h"

namespace quiravel::test {

class CupomFixture : public CycleFixture {
protected:
    // Sets one column of a coupon row to a text (NULL for the empty text).
    void DefinirTexto(int sequencial, const std::string& coluna, const std::string& valor);
    // Several columns over one connection.
    void DefinirTextos(int sequencial, const std::vector<std::pair<std::string, std::string>>& colunas);
    // Connects the data module (as a cycle does) and opens the coupon row in
    // DM.TBNotasPendentes.
    void AbrirCupom(int sequencial);
    // One column of a coupon row, read afresh.
    std::string ColunaDoCupom(int sequencial, const std::string& coluna);
};

}  // namespace quiravel::test
