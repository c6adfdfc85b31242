// The saved voidings as the monitor searches them: by name, opening only the files that name
// what is looked for; past the entries it cannot read; and, at a cycle's start, only in the
// folders changed since every saved voiding there had its record.
#include "app/cupom/inutilizacao/InutilizacoesGuardadas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/cupom/inutilizacao/MarcaDasInutilizacoes.h"
#include "component/ZORiNFe.h"
#include "platform/StrUtils.h"
#include "tests/app/cupom/inutilizacao/InutilizacaoDeTeste.h"
#include "tests/support/AberturasNaPasta.h"
#include "tests/support/RecuarPastas.h"
#include "tests/support/TempFolder.h"

namespace quiravel::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCNPJ = "11222333000181";

std::string Id(int Numero, int Ano = 26) { return IdDaInutilizacao(kCNPJ, Numero, Ano); }

std::string ProcInut(int Numero, int CStat = 102, int Ano = 26) {
    return InutilizacaoProcessada(kCNPJ, Numero, CStat, Ano);
}

TNumeroDaSerie Numero(int N) {
    return {.CNPJ = kCNPJ, .Modelo = 65, .Serie = 1, .Numero = N, .Ambiente = zori::TpcnTipoAmbiente::taHomologacao};
}

// Each test gets its own temporary tree, with the component's voiding and general save folders
// pointed into it. Warnings gather in avisos for the whole test, across searches, so a count taken
// after a second search includes those of the first.
class InutilizacoesGuardadas : public ::testing::Test {
protected:
    InutilizacoesGuardadas() {
        nfce.Configuracoes().Arquivos().PathInu = (pasta.Path() / "NFCE_INUT").string();
        nfce.Configuracoes().Arquivos().SetPathSalvar((pasta.Path() / "NFCE_OUTROS").string());
    }
    // Splits year from month: "202612" gives NFCE_INUT/2026/12.
    fs::path Mes(const std::string& AnoMes) const {
        return pasta.Path() / "NFCE_INUT" / AnoMes.substr(0, 4) / AnoMes.substr(4);
    }
    // The name takes its year from Id's default, 26, whatever AnoMes says, and is not checked
    // against Texto. The stream is a temporary, closed at the end of its statement, so the text is
    // written out before the path is returned.
    fs::path Guardar(const std::string& AnoMes, int N, const std::string& Texto) {
        fs::create_directories(Mes(AnoMes));
        const fs::path arquivo = Mes(AnoMes) / (Id(N) + "-procInutNFe.xml");
        std::ofstream(arquivo) << Texto;
        return arquivo;
    }
    // Sorted because a directory listing comes in no promised order.
    std::vector<int> NumerosTalvezSemRegistro(const TBuscaDeInutilizacoes& Busca) {
        std::vector<int> numeros;
        for (const TInutilizacaoTalvezSemRegistro& talvez : Busca.Talvez) numeros.push_back(talvez.Nome.NumeroInicial);
        std::sort(numeros.begin(), numeros.end());
        return numeros;
    }

    TempFolder pasta;
    zori::TZORiNFe nfce;
    std::vector<std::string> avisos;
    TAvisoDeLeitura aviso = [this](const std::string& texto) { avisos.push_back(texto); };
};

TEST_F(InutilizacoesGuardadas, ANameIsReadAsTheVoidingsIDOrNotAtAll) {
    const std::optional<TNomeDaInutilizacao> nome = LerNomeDaInutilizacao(Id(24) + "-procInutNFe.xml");
    ASSERT_TRUE(nome);
    EXPECT_EQ(nome->ID, Id(24));
    EXPECT_EQ(nome->CNPJ, kCNPJ);
    EXPECT_TRUE(nome->Nomeia(Numero(24)));
    EXPECT_FALSE(nome->Nomeia(Numero(25)));
    // Near misses, one fault each: a cut extension, an ID one digit short, the "ID" prefix that
    // the file name does not carry, and another document's suffix.
    for (const std::string& outro : {Id(24) + "-procInutNFe.xm", Id(24).substr(1) + "-procInutNFe.xml",
                                     "ID" + Id(24) + "-procInutNFe.xml", Id(24) + "-ped-inu.xml"})
        EXPECT_FALSE(LerNomeDaInutilizacao(outro)) << outro;
}

TEST_F(InutilizacoesGuardadas, ASearchOpensOnlyTheFilesNamedAfterWhatItLooksFor) {
    const fs::path procurada = Guardar("202612", 24, ProcInut(24));
    for (int n = 1; n <= 20; ++n) Guardar("202612", 100 + n, ProcInut(100 + n));
    // A refusal saved under the same number is no acceptance.
    Guardar("202611", 30, ProcInut(30, 563));
    // Created after the files are written, so that only the searches' openings count. It watches
    // December alone; the refused voiding lies in November's folder and is outside the count.
    TAberturasNaPasta aberturas(Mes("202612"));

    EXPECT_EQ(InutilizacaoGuardadaDoNumero(nfce, Numero(24), aviso), ProcInut(24));
    EXPECT_EQ(InutilizacaoHomologadaGuardada(nfce, "ID" + Id(24), aviso), ProcInut(24));
    EXPECT_EQ(InutilizacaoGuardadaDoNumero(nfce, Numero(30), aviso), "");
    EXPECT_EQ(InutilizacaoGuardadaDoNumero(nfce, Numero(31), aviso), "");

    // Two openings of one file: one by the search by number, one by the search by ID. The searches
    // for 30 and 31 also passed this folder and opened none of its 21 files.
    EXPECT_EQ(aberturas.Contagem(), (std::map<std::string, int>{{procurada.filename().string(), 2}}));
    EXPECT_TRUE(avisos.empty());
}

TEST_F(InutilizacoesGuardadas, ASearchGoesOnPastAnEntryItCannotReadAndNamesIt) {
    fs::create_directories(pasta.Path() / "NFCE_INUT" / "2026");
    const fs::path laco = pasta.Path() / "NFCE_INUT" / "2026" / "laco";
    // The target is relative to the link's own folder, so the link points to itself and following
    // it fails.
    fs::create_symlink("laco", laco);
    Guardar("202612", 24, ProcInut(24));

    EXPECT_EQ(InutilizacaoGuardadaDoNumero(nfce, Numero(24), aviso), ProcInut(24));

    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_NE(avisos[0].find(laco.string()), std::string::npos) << avisos[0];
}

TEST_F(InutilizacoesGuardadas, TheCycleStartReadsOnlyTheFoldersChangedSinceTheMark) {
    Guardar("202611", 20, ProcInut(20));
    Guardar("202612", 24, ProcInut(24));
    fs::create_symlink("laco", pasta.Path() / "NFCE_INUT" / "laco");
    // With the folders' times a minute back, a write made later in the test gives its folder a
    // modification time plainly different from the marked one.
    RecuarPastas(pasta.Path() / "NFCE_INUT", std::chrono::minutes(1));
    // An empty mark vouches for no folder, so both voidings come back.
    TBuscaDeInutilizacoes primeira = InutilizacoesTalvezSemRegistro(nfce, {}, kCNPJ, aviso);
    EXPECT_EQ(NumerosTalvezSemRegistro(primeira), (std::vector<int>{20, 24}));
    ASSERT_EQ(avisos.size(), 1u) << "the link that loops";
    // Both found recorded: the mark is kept.
    GravarMarcaDasInutilizacoes(nfce, kCNPJ, zori::TpcnTipoAmbiente::taHomologacao, primeira.Marca);
    // The second search uses the mark as read back from disk, so what it skips or reads again also
    // depends on the mark surviving its file.
    const TMarcaDasInutilizacoes marca =
        LerMarcaDasInutilizacoes(nfce, kCNPJ, zori::TpcnTipoAmbiente::taHomologacao, aviso);
    EXPECT_EQ(marca.Pastas.size(), primeira.Marca.Pastas.size());

    // A voiding saved since in December's folder, and a file put in November's with the folder's
    // time set back as it was: its listing shows it.
    Guardar("202612", 25, ProcInut(25));
    // Taken before the write and put back after it, so November's modification time is the marked
    // one and cannot give the new file away.
    const fs::file_time_type novembro = fs::last_write_time(Mes("202611"));
    Guardar("202611", 21, ProcInut(21));
    fs::last_write_time(Mes("202611"), novembro);
    const TBuscaDeInutilizacoes segunda = InutilizacoesTalvezSemRegistro(nfce, marca, kCNPJ, aviso);

    // Numbers 20 and 24 return beside the new 21 and 25: a folder that differs from its mark is
    // read whole, not just for its new files.
    EXPECT_EQ(NumerosTalvezSemRegistro(segunda), (std::vector<int>{20, 21, 24, 25}));
    EXPECT_EQ(avisos.size(), 1u) << "an entry that cannot be read is told once";
    EXPECT_EQ(segunda.Marca.Ilegiveis.size(), 1u);
}

// What became of a marked folder since its mark, and whether the next search reads its voidings
// again.
TEST_F(InutilizacoesGuardadas, AMarkedFolderIsReadAgainWhenItsVoidingsOrItsModificationTimeDiffer) {
    const fs::path novembro = Mes("202611");
    // Runs the change, then restores the modification time. Setting that time moves the folder's
    // change time on POSIX systems, so even an empty change leaves a folder unlike the untouched
    // one of the "nothing" case.
    const auto comOTempoDeAntes = [&](const std::function<void()>& Mudar) {
        const fs::file_time_type antes = fs::last_write_time(novembro);
        Mudar();
        fs::last_write_time(novembro, antes);
    };
    // The numbers in lidas are those the second search must return; an empty list means the marked
    // folder was passed over.
    struct TCaso {
        const char* nome;
        std::function<void()> mudar;
        std::vector<int> lidas;
    };
    const TCaso casos[] = {
        {"nothing", [] {}, {}},
        {"put back from a copy with its times, holding what it held", [&] { comOTempoDeAntes([] {}); }, {}},
        {"put back from a copy with its times, holding a voiding saved since",
         [&] { comOTempoDeAntes([&] { Guardar("202611", 21, ProcInut(21)); }); },
         {20, 21}},
        {"a voiding saved again under a name it held",
         [&] {
             // The rename replaces the old file, so the folder ends with the same name and the
             // same count. Only its times tell that something was saved, and here the modification
             // time is not put back.
             std::ofstream(novembro / "novo.tmp") << ProcInut(20);
             fs::rename(novembro / "novo.tmp", novembro / (Id(20) + "-procInutNFe.xml"));
         },
         {20}},
        {"put back from a copy with its times, one voiding in the place of another",
         [&] {
             // One file leaves and one arrives, so the count stays at 1 and the modification time
             // is restored; the names are what differ.
             comOTempoDeAntes([&] {
                 fs::remove(novembro / (Id(20) + "-procInutNFe.xml"));
                 Guardar("202611", 21, ProcInut(21));
             });
         },
         {21}},
    };
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Built afresh for each case, so no change or mark carries over from the one before.
        fs::remove_all(pasta.Path() / "NFCE_INUT");
        Guardar("202611", 20, ProcInut(20));
        RecuarPastas(pasta.Path() / "NFCE_INUT", std::chrono::minutes(1));
        const TBuscaDeInutilizacoes primeira = InutilizacoesTalvezSemRegistro(nfce, {}, kCNPJ, aviso);
        ASSERT_EQ(NumerosTalvezSemRegistro(primeira), std::vector<int>{20});
        // Without this entry the second search would have no mark for November, and the cases that
        // expect a new reading would pass without testing the comparison. The key is the path
        // below NFCE_INUT.
        ASSERT_TRUE(primeira.Marca.Pastas.count("2026/11"));

        caso.mudar();
        const TBuscaDeInutilizacoes segunda = InutilizacoesTalvezSemRegistro(nfce, primeira.Marca, kCNPJ, aviso);

        EXPECT_EQ(NumerosTalvezSemRegistro(segunda), caso.lidas);
    }
    EXPECT_TRUE(avisos.empty());
}

}  // namespace
}  // namespace quiravel::test
