// Save folders: the levels of the folder rule, their order, and the folders' creation.
#include "component/ZORiNFe.h"
#include "platform/ProgramFolder.h"
#include "platform/StrUtils.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace zori {
namespace {

namespace fs = std::filesystem;

// gtest builds a new fixture for each test, so flags and the filled folder order never carry over.
// Members are destroyed in reverse order, so nfe goes before the temporary folder it writes to.
class PastasDeGravacao : public ::testing::Test {
protected:
    void SetUp() override {
        base = (pasta.Path() / "base").string();
        // base is kept without a final slash while the stored path gains one, hence the base + "/"
        // in the expectations.
        arq().SetPathSalvar(base);
    }
    TArquivosConfNFe& arq() { return nfe.Configuracoes().Arquivos(); }

    quiravel::test::TempFolder pasta;
    TZORiNFe nfe;
    std::string base;
    const TDateTime marco2024 = TDateTime::Encode(2024, 3, 15, 10, 0, 0);
};

TEST_F(PastasDeGravacao, WithoutLevelsADocumentGoesToTheBaseFolderWhichIsCreated) {
    const std::string resultado = arq().GetPathNFe(marco2024);
    EXPECT_EQ(resultado, base + "/");
    EXPECT_TRUE(fs::is_directory(resultado));
    // An empty PathNFe means PathSalvar; PathNFe itself is used as given.
    arq().PathNFe = (pasta.Path() / "NFCE_XML").string();
    EXPECT_EQ(arq().GetPathNFe(marco2024), arq().PathNFe);
    EXPECT_TRUE(fs::is_directory(arq().PathNFe));
}

TEST_F(PastasDeGravacao, TheMonitorsYearAndMonthLevels) {
    arq().SepararPorAno = true;
    arq().SetSepararPorMes(true);
    arq().PathNFe = (pasta.Path() / "NFCE_XML").string();
    const std::string resultado = arq().GetPathNFe(marco2024);
    // With the year level on, the month is a folder of its own, 03; without it the two merge into
    // 202403, as the next test shows.
    EXPECT_EQ(resultado, arq().PathNFe + "/2024/03");
    EXPECT_TRUE(fs::is_directory(resultado));

    // Date 0 is today.
    const TDateParts hoje = TDateTime::Now().Decode();
    // PathInu is unset, so the call falls back to PathSalvar, and the year and month levels apply
    // there too.
    EXPECT_EQ(arq().GetPathInu(), base + "/" + IntToStrZero(hoje.year, 4) + "/" + IntToStrZero(hoje.month, 2));
}

TEST_F(PastasDeGravacao, MonthWithoutYearIsOneLevelAndDayImpliesMonth) {
    arq().SetSepararPorDia(true);
    EXPECT_TRUE(arq().SepararPorMes());
    EXPECT_EQ(arq().GetPath(base, "", "", "", marco2024), base + "/202403/15");
    // The two setters keep day from being on without month: turning day on turned month on, and
    // turning month off clears day.
    arq().SetSepararPorMes(false);
    EXPECT_FALSE(arq().SepararPorDia());
}

TEST_F(PastasDeGravacao, EveryLevelInTheOrderOfTheFlags) {
    arq().SepararPorCNPJ = true;
    arq().SepararPorIE = true;
    arq().SepararPorModelo = true;
    arq().SepararPorAno = true;
    arq().AdicionarLiteral = true;
    // CNPJ and IE lose their punctuation. The first NFCe is the level for model 65, the last one
    // the literal.
    EXPECT_EQ(arq().GetPathNFe(marco2024, "12.345.678/0001-90", "123.456", 65),
              base + "/12345678000190/123456/NFCe/2024/NFCe");
    // Once filled, the order stays although the flags change.
    arq().SepararPorIE = false;
    // The order list filled by the first call decides the levels, so the IE "2" is still written
    // with its flag off.
    EXPECT_EQ(arq().GetPath(base, "Lit", "1", "2", marco2024, "M"), base + "/1/2/M/2024/Lit");
}

TEST_F(PastasDeGravacao, AnOrderFilledFromNoFlagsIsFilledAgainLater) {
    EXPECT_EQ(arq().GetPath(base, "Lit", "", "", marco2024), base);
    // An empty list counts as not yet filled, which is why the flag set next still takes effect.
    EXPECT_EQ(arq().OrdenacaoPath.Count(), 0u);
    arq().AdicionarLiteral = true;
    EXPECT_EQ(arq().GetPath(base, "Lit", "", "", marco2024), base + "/Lit");
}

TEST_F(PastasDeGravacao, ALiteralThatEndsTheBaseIsNotRepeatedAndEventsGetTheirDescription) {
    arq().AdicionarLiteral = true;
    arq().PathInu = (pasta.Path() / "Inu").string();
    // The path already ends in Inu, so the literal adds no second Inu folder.
    EXPECT_EQ(arq().GetPathInu(), arq().PathInu);
    arq().PathEvento = (pasta.Path() / "eventos").string();
    const std::string evento = arq().GetPathEvento(TpcnTpEvento::teCancelamento, "", "", marco2024);
    EXPECT_EQ(evento, arq().PathEvento + "/Evento/" + TpEventoToDescStr(TpcnTpEvento::teCancelamento));
    EXPECT_TRUE(fs::is_directory(evento));
}

TEST_F(PastasDeGravacao, DownloadsUseTheirOwnBaseAndTheNameOfTheParty) {
    arq().DownloadDFe.SepararPorNome = true;
    // Spaces and the final period are dropped from the name, accents stay.
    EXPECT_EQ(arq().GetPathDownload("Farmácia São João Ltda.", "", "", marco2024), base + "/FarmáciaSãoJoãoLtda");
    // The stored base does not take in the name level, so a later download would not nest under
    // this party.
    EXPECT_EQ(arq().DownloadDFe.PathDownload, base + "/");
}

TEST(PastasPadrao, SaveAndSchemaFoldersDefaultBesideTheProgramOnlyWithAnOwner) {
    TZORiNFe nfe;
    EXPECT_EQ(nfe.Configuracoes().Arquivos().PathSalvar(), (ProgramFolder() / "Docs").string() + "/");
    EXPECT_EQ(nfe.Configuracoes().Arquivos().PathSchemas(), (ProgramFolder() / "Schemas").string() + "/");
    TConfiguracoesNFe semDono;
    EXPECT_EQ(semDono.Arquivos().PathSalvar(), "");
    semDono.Arquivos().SetPathSalvar("  /x/y  ");
    // The setter trims blanks and adds the final slash.
    EXPECT_EQ(semDono.Arquivos().PathSalvar(), "/x/y/");
}

}  // namespace
}  // namespace zori
