#pragma once
// A monitor wired to a fresh store database on the local Firebird test server: a program
// folder with "Veldrix.ini" pointing at it, a root folder with "ConfCaixa.ini" naming till 1
// and the till's row with its security code (CSC), the data module, the window logic and a
// recording view.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/MonitorView.h"
#include "app/UDM.h"
#include "app/UPrincipal.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestDatabase.h"

namespace quiravel::test {

class CycleFixture : public ::testing::Test {
protected:
    CycleFixture();

    // Inserts a model-65 coupon; `emissao` is SQL for its emission date ("CURRENT_DATE - 5").
    void InserirCupom(int sequencial, const std::string& serie, int numero, const std::string& status,
                      const std::string& cstat = "NULL", const std::string& emissao = "CURRENT_DATE",
                      const std::string& modelo = "65");
    // One column of one coupon row, read on a connection of its own.
    std::string Coluna(const std::string& sql);
    // The log file's text of the fixture's current month.
    std::string LogDoMes();
    void EscreverVeldrix(const std::string& servidor, const std::string& caminho);

    TestDatabase db;
    TempFolder program;
    TempFolder root;
    std::unique_ptr<TDM> dm;
    TRecordingView view;
    std::unique_ptr<TFrmQuiravel> form;
};

}  // namespace quiravel::test
