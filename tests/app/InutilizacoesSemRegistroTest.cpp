// The cycle's start on the real store: each accepted voiding this monitor saved gets its record,
// and the mark that spares the search the folders already read is trusted only as far as it can
// be checked (a folder's listing, a mark read whole, the record it relies on still there).
#include "app/InutilizacoesSemRegistro.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/RegistroCupom.h"
#include "component/ZORiNFe.h"
#include "tests/app/ModuloDeDadosFixture.h"
#include "tests/app/cupom/inutilizacao/InutilizacaoDeTeste.h"
#include "tests/support/RecuarPastas.h"

namespace quiravel::test {
namespace {

namespace fs = std::filesystem;

// The store's CNPJ in the data module fixture.
constexpr const char* kCNPJ = "12345678000195";
constexpr const char* kRegistrada = "sem registro no banco: registrada";

class InutilizacoesSemRegistro : public ModuloDeDadosFixture {
protected:
    InutilizacoesSemRegistro() {
        nfce.Configuracoes().Arquivos().PathInu = Inutilizacoes().string();
        nfce.Configuracoes().Arquivos().SetPathSalvar((program.Path() / "NFCE_OUTROS").string());
        nfce.Configuracoes().WebServices().Ambiente = zori::TpcnTipoAmbiente::taHomologacao;
        ConectarModulo();
        dm->TBPadrao.Open();
    }

    fs::path Inutilizacoes() const { return program.Path() / "NFCE_INUT"; }
    fs::path Mes(const std::string& AnoMes) const { return Inutilizacoes() / AnoMes.substr(0, 4) / AnoMes.substr(4); }
    // An accepted voiding of the store saved in the month's folder.
    void Guardar(const std::string& AnoMes, int Numero) {
        fs::create_directories(Mes(AnoMes));
        std::ofstream(Mes(AnoMes) / ArquivoDaInutilizacao(kCNPJ, Numero)) << InutilizacaoProcessada(kCNPJ, Numero);
    }
    // A cycle's start: the search, and the lines it wrote to the log.
    std::vector<std::string> Buscar() {
        TRegistrosDeInutilizacaoDaLoja registros(*dm);
        std::vector<std::string> linhas;
        RegistrarInutilizacoesSemRegistro(nfce, registros, [&](const std::string& linha) { linhas.push_back(linha); });
        return linhas;
    }
    static std::string Juntas(const std::vector<std::string>& Linhas) {
        std::string juntas;
        for (const std::string& linha : Linhas) juntas += linha + "\n";
        return juntas;
    }
    static int Com(const std::vector<std::string>& Linhas, const std::string& Texto) {
        return static_cast<int>(std::count_if(Linhas.begin(), Linhas.end(), [&](const std::string& linha) {
            return linha.find(Texto) != std::string::npos;
        }));
    }
    // The numbers the store's voiding records begin at, in order.
    std::string Registrados() {
        return Coluna("SELECT LIST(NUMEROINICIAL, ',') FROM (SELECT NUMEROINICIAL FROM XML_INUTILIZACAO ORDER BY 1)");
    }

    zori::TZORiNFe nfce;
};

// The till's record of a range leaves its CHAVE NULL; the mark relying on it finds it again at
// every cycle, and drops itself only once it is gone.
TEST_F(InutilizacoesSemRegistro, ARecordWithoutAKeyIsFoundAgainAndItsLossStillDropsTheMark) {
    db.Execute(
        "INSERT INTO XML_INUTILIZACAO (SEQUENCIAL, MODELO, SERIE, NUMEROINICIAL, NUMEROFINAL, CHAVE, XML) "
        "VALUES (GEN_ID(GEN_XML_INUTILIZACAO_ID, 1), '65', '1', 15, 25, NULL, 'faixa do caixa');\n");
    Guardar("202611", 20);
    Guardar("202612", 24);
    RecuarPastas(Inutilizacoes(), std::chrono::minutes(1));

    for (int ciclo = 1; ciclo <= 3; ++ciclo) {
        const std::vector<std::string> linhas = Buscar();
        EXPECT_TRUE(linhas.empty()) << "cycle " << ciclo << ": " << Juntas(linhas);
    }
    EXPECT_EQ(Registrados(), "15");

    db.Execute("DELETE FROM XML_INUTILIZACAO;\n");
    const std::vector<std::string> linhas = Buscar();

    EXPECT_EQ(Registrados(), "20,24");
    EXPECT_EQ(Com(linhas, "não está mais no banco"), 1);
    EXPECT_EQ(Com(linhas, kRegistrada), 2);
}

}  // namespace
}  // namespace quiravel::test
