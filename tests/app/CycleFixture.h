#pragma once
// A monitor wired to a fresh store database on the local Firebird test server: the data module
// of ModuloDeDadosFixture, the window logic and a recording view.
#include <memory>
#include <string>
#include <vector>

#include "app/MonitorView.h"
#include "app/UPrincipal.h"
#include "tests/app/ModuloDeDadosFixture.h"

namespace quiravel::test {

class CycleFixture : public ModuloDeDadosFixture {
protected:
    CycleFixture();

    // Connects the data module as a cycle does (the store's and the till's rows opened).
    void ConectarModulo() override;
    // The log file's text of the fixture's current month.
    std::string LogDoMes();
    // The lines of that log that hold every one of the texts.
    int LinhasDoLog(const std::vector<std::string>& textos);
    // The banner's text, "(oculta)" while it is hidden.
    std::string Faixa() const;

    TRecordingView view;
    std::unique_ptr<TFrmQuiravel> form;
};

}  // namespace quiravel::test
