#include "component/ibge/MunicipiosIBGE.h"

#include <gtest/gtest.h>

#include "component/utilitarios/NFeWUtilitariosDFe.h"
#include "platform/ZORiDFeException.h"
#include "tests/component/ServicoIBGELocal.h"
#include "tests/support/TempFolder.h"

namespace zori::dfeutil {
namespace {

// The lookup is shared by the whole process, so its whole story is told in one test.
TEST(MunicipiosIBGE, NameAndCodeLookupsOverTheSharedLookup) {
    test::ServicoIBGELocal servico;
    quiravel::test::TempFolder pasta;
    const std::string pastaCache = pasta.Path().string();
    TZORiIBGE& lookup = GetZORiIBGE(pastaCache);
    lookup.URLBase = servico.Base();
    // The tables an earlier run of this test left in the shared lookup are dropped, so the
    // lookups below fetch and write the cache in this test's folder.
    lookup.ListaUFs().Clear();
    lookup.ListaCidades().Clear();
    EXPECT_EQ(lookup.CacheArquivo(), (pasta.Path() / "ZORiIBGE.txt").string());
    EXPECT_EQ(&GetZORiIBGE(pastaCache), &lookup);

    // Through the fiscal utilities the document writer is handed.
    const TNFeWUtilitarios& utilitarios = TNFeWUtilitariosDFe::Instancia();
    EXPECT_EQ(utilitarios.ObterCodigoMunicipio("Santos", "SP", pastaCache), 3548500);
    // A name that matches nothing gives 0, never a neighbour's code.
    EXPECT_EQ(ObterCodigoMunicipio("Santópolis", "SP", pastaCache), 0);
    EXPECT_TRUE(std::filesystem::exists(pasta.Path() / "ZORiIBGE.txt"));

    std::string uf = "XX";
    EXPECT_EQ(utilitarios.ObterNomeMunicipio(3552205, uf, pastaCache, true), "Sorocaba");
    EXPECT_EQ(uf, "SP");

    // A code whose first two digits are no state code is not looked up.
    servico.Esquecer();
    EXPECT_EQ(ObterNomeMunicipio(1012345, uf, pastaCache, true), "");
    EXPECT_EQ(uf, "");
    EXPECT_TRUE(servico.Pedidos().empty());

    // A failing lookup: raised as the component's error only on request.
    servico.falhas = {"/api/v1/localidades/estados/33/municipios"};
    uf = "XX";
    EXPECT_EQ(ObterNomeMunicipio(3304557, uf, pastaCache, false), "");
    EXPECT_EQ(uf, "");
    try {
        ObterNomeMunicipio(3304557, uf, pastaCache, true);
        FAIL() << "the failure is raised";
    } catch (const EZORiDFeException& e) {
        EXPECT_NE(std::string(e.what()).find("500"), std::string::npos) << e.what();
    }
    EXPECT_THROW(ObterCodigoMunicipio("Niterói", "RJ", pastaCache), http::EZORiHTTPException);
}

}  // namespace
}  // namespace zori::dfeutil
