#pragma once
// The monitor's data module wired to a fresh store database on the local Firebird test server,
// without the window logic or the cycle: a program folder with "Veldrix.ini" pointing at it, a
// root folder with "ConfCaixa.ini" naming till 1, the store's row and the till's row with its
// security code (CSC). Coupon rows are inserted and read on connections of their own, and
// opened in the data module as the work opens them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/UDM.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestDatabase.h"

namespace quiravel::test {

class ModuloDeDadosFixture : public ::testing::Test {
protected:
    ModuloDeDadosFixture();

    // Inserts a model-65 coupon; `emissao` is SQL for its emission date ("CURRENT_DATE - 5").
    void InserirCupom(int sequencial, const std::string& serie, int numero, const std::string& status,
                      const std::string& cstat = "NULL", const std::string& emissao = "CURRENT_DATE",
                      const std::string& modelo = "65");
    // Sets one column of a coupon row to a text (NULL for the empty text).
    void DefinirTexto(int sequencial, const std::string& coluna, const std::string& valor);
    // Several columns over one connection.
    void DefinirTextos(int sequencial, const std::vector<std::pair<std::string, std::string>>& colunas);
    // Connects the data module, when it is not, and opens the coupon row in
    // DM.TBNotasPendentes.
    void AbrirCupom(int sequencial);
    // Connects the data module's connection to the test database, and nothing else.
    virtual void ConectarModulo();
    // One column of one coupon row, read on a connection of its own.
    std::string Coluna(const std::string& sql);
    // One column of a coupon row, read afresh.
    std::string ColunaDoCupom(int sequencial, const std::string& coluna);
    void EscreverVeldrix(const std::string& servidor, const std::string& caminho);
    // The rows the server read for the data module's connection (through an index or in table
    // order) while Trabalho ran, as its monitoring tables show them to another connection.
    long LinhasLidasPeloModulo(const std::function<void()>& Trabalho);

    TestDatabase db;
    TempFolder program;
    TempFolder root;
    std::unique_ptr<TDM> dm;
};

}  // namespace quiravel::test
