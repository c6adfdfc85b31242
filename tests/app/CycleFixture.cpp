/*
 * Builds the window logic on the inherited data module and a recording view, then reads back its
 * banner and its log, converted to UTF-8 to match the tests' literals.
 */
#include "tests/app/CycleFixture.h"

#include <sstream>

#include <gtest/gtest.h>

#include "platform/Charset.h"
#include "platform/FileReading.h"

namespace quiravel::test {

CycleFixture::CycleFixture() : form(std::make_unique<TFrmQuiravel>(*dm, view)) {}

// A failed assertion leaves only this function; the caller runs on.
void CycleFixture::ConectarModulo() { ASSERT_TRUE(dm->ConectarBanco()); }

std::string CycleFixture::LogDoMes() {
    return zori::Windows1252ToUtf8(zori::ReadFileBytes(form->Log().FileFor(form->Agora())));
}

std::string CycleFixture::Faixa() const { return view.Panel2Visible ? view.Panel2Caption : "(oculta)"; }

int CycleFixture::LinhasDoLog(const std::vector<std::string>& textos) {
    int linhas = 0;
    std::istringstream log(LogDoMes());
    for (std::string linha; std::getline(log, linha);) {
        bool todas = true;
        // Texts split across an entry's lines don't match; an empty list counts every line.
        for (const std::string& texto : textos) todas &= linha.find(texto) != std::string::npos;
        linhas += todas;
    }
    return linhas;
}

}  // namespace quiravel::test
