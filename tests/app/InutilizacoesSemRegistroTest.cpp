// The cycle's start on the real store: each accepted voiding this monitor saved gets its record,
// and the mark that spares the search the folders already read is trusted only as far as it can
// be checked (a folder's listing, a mark read whole, the record it relies on still there).
#include "app/InutilizacoesSemRegistro.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/RegistroCupom.h"
#include "component/ZORiNFe.h"
#include "platform/FileReading.h"
#include "tests/app/ConferenciaDaLoja.h"
#include "tests/app/ModuloDeDadosFixture.h"
#include "tests/app/cupom/inutilizacao/InutilizacaoDeTeste.h"
#include "tests/support/RecuarPastas.h"
#include "tests/support/TempFolder.h"

namespace quiravel::test {
namespace {

namespace fs = std::filesystem;

// The store's CNPJ in the data module fixture.
constexpr const char* kCNPJ = "12345678000195";
constexpr const char* kRegistrada = "sem registro no banco: registrada";

// Copies De over Para as `cp -a` does: folders and files made or overwritten, none removed, and
// each one's modification time the source's to the nanosecond (a folder's set after its
// contents).
void CopiarComTempos(const fs::path& De, const fs::path& Para) {
    fs::create_directories(Para);
    for (const auto& entrada : fs::directory_iterator(De)) {
        const fs::path destino = Para / entrada.path().filename();
        if (entrada.is_directory()) {
            CopiarComTempos(entrada.path(), destino);
        } else {
            fs::copy_file(entrada.path(), destino, fs::copy_options::overwrite_existing);
            fs::last_write_time(destino, fs::last_write_time(entrada.path()));
        }
    }
    fs::last_write_time(Para, fs::last_write_time(De));
}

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
    // The mark the searches keep.
    fs::path Marca() const {
        for (const auto& entrada : fs::directory_iterator(program.Path() / "NFCE_OUTROS" / "INUTILIZACOES_REGISTRADAS"))
            return entrada.path();
        return {};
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

    // Numbers 20 (November) and 24 (December) voided and recorded, and the mark of their folders,
    // minutes after they were saved. Then the store loses the record of 20, though not the newest
    // record, which the mark relies on: a mark read whole keeps November's folder unread.
    void MarcaComUmRegistroPerdido() {
        Guardar("202611", 20);
        Guardar("202612", 24);
        RecuarPastas(Inutilizacoes(), std::chrono::minutes(1));
        Buscar();
        ASSERT_EQ(Registrados(), "20,24");
        db.Execute("DELETE FROM XML_INUTILIZACAO WHERE NUMEROINICIAL = 20;\n");
    }

    zori::TZORiNFe nfce;
};

// The store and the program's folder go back to one backup, the folder copied back with its
// times kept: December's folder takes back the time the mark holds, yet it holds the voiding
// accepted after the backup, whose record the store lost.
TEST_F(InutilizacoesSemRegistro, AVoidingSavedAfterABackupIsRecordedAgainWhenStoreAndFolderAreRestoredWithTheirTimes) {
    Guardar("202611", 20);
    Guardar("202612", 24);
    RecuarPastas(Inutilizacoes(), std::chrono::minutes(1));
    Buscar();
    ASSERT_EQ(Registrados(), "20,24");
    TempFolder copia;
    CopiarComTempos(program.Path(), copia.Path());
    const fs::file_time_type dezembroNaCopia = fs::last_write_time(Mes("202612"));

    Guardar("202612", 25);
    RecuarPastas(Inutilizacoes(), std::chrono::minutes(1));
    EXPECT_EQ(Com(Buscar(), kRegistrada), 1);
    ASSERT_EQ(Registrados(), "20,24,25");
    db.Execute(
        "DELETE FROM XML_INUTILIZACAO WHERE NUMEROINICIAL = 25;\n"
        "SET GENERATOR GEN_XML_INUTILIZACAO_ID TO 2;\n");
    CopiarComTempos(copia.Path(), program.Path());
    ASSERT_EQ(fs::last_write_time(Mes("202612")), dezembroNaCopia);

    const std::vector<std::string> linhas = Buscar();

    EXPECT_EQ(Registrados(), "20,24,25");
    EXPECT_EQ(Com(linhas, kRegistrada), 1);
    ConferirInutilizacoesGuardadas(db, {program.Path()});
    // Nothing more to record after.
    EXPECT_TRUE(Buscar().empty());
}

// A mark that cannot be read whole counts for nothing: every folder is read again.
TEST_F(InutilizacoesSemRegistro, AMarkThatCannotBeReadWholeIsDroppedWhole) {
    struct TCaso {
        const char* nome;
        std::function<std::string(const std::string&)> estragar;
    };
    const TCaso casos[] = {
        {"the line of the record it relies on unreadable",
         [](const std::string& texto) {
             const std::size_t inicio = texto.find("registro ");
             const std::size_t fim = texto.find('\n', inicio);
             return texto.substr(0, inicio) + "registro ?" + texto.substr(fim);
         }},
        {"cut inside its last line", [](const std::string& texto) { return texto.substr(0, texto.size() - 5); }},
    };
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        db.Execute("DELETE FROM XML_INUTILIZACAO;\n");
        fs::remove_all(Inutilizacoes());
        MarcaComUmRegistroPerdido();
        const std::string texto = zori::ReadFileBytes(Marca());
        ASSERT_NE(texto.find("registro "), std::string::npos) << texto;
        std::ofstream(Marca(), std::ios::binary | std::ios::trunc) << caso.estragar(texto);

        const std::vector<std::string> linhas = Buscar();

        EXPECT_EQ(Registrados(), "20,24");
        EXPECT_EQ(Com(linhas, kRegistrada), 1);
        EXPECT_EQ(Com(linhas, "não pôde ser lida inteira"), 1);
        ConferirInutilizacoesGuardadas(db, {program.Path()});
    }
}

// The mark an earlier version wrote holds no names of the saved voidings: read as no mark, so
// that the first search after the upgrade reads every folder, and says nothing of it.
TEST_F(InutilizacoesSemRegistro, AMarkOfTheEarlierFormIsReadAsNoMark) {
    MarcaComUmRegistroPerdido();
    const auto tempo = [&](const fs::path& pasta) {
        return std::to_string(fs::last_write_time(pasta).time_since_epoch().count());
    };
    std::ofstream(Marca(), std::ios::binary | std::ios::trunc)
        << "registro 2 " << IdDaInutilizacao(kCNPJ, 24) << "\n"
        << "pasta " << tempo(Inutilizacoes()) << " 1 .\n"
        << "pasta " << tempo(Inutilizacoes() / "2026") << " 1 2026\n"
        << "pasta " << tempo(Mes("202611")) << " 0 2026/11\n"
        << "pasta " << tempo(Mes("202612")) << " 0 2026/12\n";

    const std::vector<std::string> linhas = Buscar();

    EXPECT_EQ(Registrados(), "20,24");
    EXPECT_EQ(linhas.size(), 1u) << Juntas(linhas);
    EXPECT_EQ(Com(linhas, kRegistrada), 1);
}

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
