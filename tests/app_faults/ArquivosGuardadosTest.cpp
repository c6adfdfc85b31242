// The files the monitor keeps beside itself over a store's whole life, on the real store and
// the authority's double: the saved voidings are read only where one may still lack its
// record, yet none is ever left without it; a sale's kept sends cost what its own copies
// cost, however many copies of other sales share their folder; a send that never left the
// machine keeps no copy; no folder is kept empty; and an entry the monitor may not read or
// move stops nothing else.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/InutilizacoesSemRegistro.h"
#include "app/RegistroCupom.h"
#include "app/UDM.h"
#include "app/cupom/venda/VendaDoCupom.h"
#include "platform/AtomicFileTemporaries.h"
#include "platform/StrUtils.h"
#include "tests/app/ConferenciaDaLoja.h"
#include "tests/app/LojaFixture.h"
#include "tests/support/AberturasNaPasta.h"
#include "tests/support/OtherUsers.h"
#include "tests/support/ProcessoFilho.h"
#include "tests/support/RecuarPastas.h"

namespace quiravel::test {
namespace {

namespace fs = std::filesystem;

using zori::test::Falha;
using zori::test::TServico;
using zori::test::TTipoFalha;

class ArquivosGuardados : public LojaFixture {
protected:
    using LojaFixture::LojaFixture;

    fs::path Inutilizacoes() const { return program.Path() / "NFCE_INUT"; }

    // The kept copies of sends (SEM_CUPOM's aside) and the folders that hold them.
    int CopiasGuardadas() const {
        int copias = 0;
        for (const fs::path& pasta : PastasDosEnvios())
            for (const auto& arquivo : fs::directory_iterator(pasta)) copias += arquivo.is_regular_file();
        return copias;
    }
    std::vector<fs::path> PastasDosEnvios() const {
        std::vector<fs::path> pastas;
        if (!fs::exists(Enviados())) return pastas;
        for (const auto& entrada : fs::directory_iterator(Enviados()))
            if (entrada.is_directory() && entrada.path().filename() != "SEM_CUPOM") pastas.push_back(entrada.path());
        return pastas;
    }

    // A number voided by a cycle of its own, its acceptance saved and recorded.
    void NumeroInutilizado(int sequencial, int numero) {
        InserirCupomComXml(sequencial, numero, "X");
        Ciclo();
        ASSERT_EQ(Situacao(sequencial), "I/Y/-") << LogDoMes();
    }

    // The records the cycle's start reads: the data module connected and configured as a cycle
    // leaves it, then the start's search alone.
    long LinhasLidasNoInicioDoCiclo() {
        EXPECT_TRUE(dm->ConectarBanco());
        form->ConfiguraNFCE();
        const long lidas = LinhasLidasPeloModulo([&] {
            TRegistrosDeInutilizacaoDaLoja registros(*dm);
            RegistrarInutilizacoesSemRegistro(dm->NFCE, registros,
                                              [&](const std::string& linha) { form->DoSaveLog(linha); });
        });
        dm->DesconectarBanco();
        return lidas;
    }
};

// ---- The saved voidings.

TEST_F(ArquivosGuardados, OnceEverySavedVoidingHasItsRecordTheCycleStartReadsNoVoidingRecordOfTheStore) {
    NumeroInutilizado(1, 24);
    RecuarPastas(Inutilizacoes(), std::chrono::minutes(1));
    // The first search since the voiding reads its folder, and finds its record.
    Ciclo();
    const long comPoucos = LinhasLidasNoInicioDoCiclo();
    // The store's history: thousands of voiding records made by the till.
    db.Execute(
        "INSERT INTO XML_INUTILIZACAO (SEQUENCIAL, MODELO, SERIE, NUMEROINICIAL, NUMEROFINAL, CHAVE, XML) "
        "SELECT 1000 + N, '65', '1', 1000 + N, 1000 + N, 'ID', '<ProcInutNFe/>' FROM " +
        TabelaDeNumeros() + " WHERE N < 3000;\n");

    const long comMilhares = LinhasLidasNoInicioDoCiclo();

    EXPECT_EQ(comMilhares, comPoucos);
    EXPECT_EQ(Pedidos("inutilizacao"), 1);
    ConferirInutilizacoesGuardadas(db, {program.Path()});
}

TEST_F(ArquivosGuardados, ASavedVoidingWhoseRecordTheStoreLostIsRecordedAgainByTheNextCycle) {
    NumeroInutilizado(1, 24);
    RecuarPastas(Inutilizacoes(), std::chrono::minutes(1));
    Ciclo();
    // The store goes back to a copy made before the voiding was recorded.
    db.Execute("DELETE FROM XML_INUTILIZACAO;\n");

    Ciclo();

    ASSERT_EQ(Registros("XML_INUTILIZACAO"), 1) << LogDoMes();
    EXPECT_NE(Coluna("SELECT XML FROM XML_INUTILIZACAO").find("<cStat>102</cStat>"), std::string::npos);
    EXPECT_EQ(LinhasDoLog({"sem registro no banco: registrada"}), 1) << LogDoMes();
    ConferirInutilizacoesGuardadas(db, {program.Path()});
}

// Another account of the till's group made folders beside the saved voidings that the
// monitor's user may not read: the walk goes on past them, and each is told to the log, not at
// every cycle.
TEST_F(ArquivosGuardados, FoldersOfTheVoidingsTheMonitorMayNotReadHideNoSavedVoiding) {
    const OtherUsers users = OtherUsers::Find();
    if (!users.usable) GTEST_SKIP() << users.reason;
    NumeroInutilizado(1, 24);
    ASSERT_EQ(InutilizacoesGuardadas().size(), 1u);
    const fs::path pasta = InutilizacoesGuardadas()[0].parent_path();
    // The acceptance's record was lost and the till asks again: the saved file alone holds it.
    db.Execute(
        "DELETE FROM XML_INUTILIZACAO;\n"
        "UPDATE NOTASENTRADASESAIDAS SET STATUSNFE = 'X', CANCELADO = NULL WHERE SEQUENCIAL = 1;\n");
    // The monitor's user owns the program folder and the till's settings, as in a till.
    for (const fs::path& pasta : {program.Path(), root.Path()}) {
        ASSERT_EQ(::chown(pasta.c_str(), users.first, users.first), 0);
        for (const auto& entrada : fs::recursive_directory_iterator(pasta))
            ASSERT_EQ(::lchown(entrada.path().c_str(), users.first, users.first), 0) << entrada.path();
    }
    std::vector<fs::path> alheias;
    for (int i = 1; i <= 10; ++i) {
        alheias.push_back(pasta.parent_path() / ("alheia" + std::to_string(i)));
        fs::create_directory(alheias.back());
        ASSERT_EQ(::chown(alheias.back().c_str(), users.second, users.second), 0);
        ASSERT_EQ(::chmod(alheias.back().c_str(), 0700), 0);
    }
    const auto cicloComoOutroUsuario = [&] {
        const int status = EmProcessoFilho([&] {
            if (!BecomeUser(users.first)) _exit(100);
            Ciclo();
        });
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    };

    cicloComoOutroUsuario();
    std::map<fs::path, int> linhas;
    for (const fs::path& alheia : alheias) {
        linhas[alheia] = LinhasDoLog({alheia.string(), "não puderam ser lidas"});
        EXPECT_GE(linhas[alheia], 1) << LogDoMes();
    }
    cicloComoOutroUsuario();

    EXPECT_EQ(Situacao(1), "I/Y/-") << LogDoMes();
    EXPECT_EQ(Pedidos("inutilizacao"), 1) << LogDoMes();
    ASSERT_EQ(Registros("XML_INUTILIZACAO"), 1) << LogDoMes();
    EXPECT_NE(Coluna("SELECT XML FROM XML_INUTILIZACAO").find("<cStat>102</cStat>"), std::string::npos);
    for (const fs::path& alheia : alheias)
        EXPECT_EQ(LinhasDoLog({alheia.string(), "não puderam ser lidas"}), linhas[alheia]) << LogDoMes();
}

// ---- The kept copies of sends.

// SP dates every send anew, so each is a document of its own; elsewhere a sale's document may
// go again as it was, and the copy a send that never left would leave is the one kept for the
// send that reached the authority.
class QuedaDaAutoridade : public ArquivosGuardados, public ::testing::WithParamInterface<const char*> {
protected:
    QuedaDaAutoridade() : ArquivosGuardados(GetParam()) {}
};

TEST_P(QuedaDaAutoridade, KeepsNoCopyOfASendThatNeverLeftAndTheCopyOfEachSaleThatReachedTheAuthority) {
    // Sales 1 and 2 reach the authority, and their answers are lost on the way back.
    InserirCupomComXml(1, 21, "G");
    InserirCupomComXml(2, 22, "G");
    autoridade->Injetar({.servico = TServico::Autorizacao, .tipo = TTipoFalha::Cortar, .vezes = 100});
    Ciclo();
    ASSERT_EQ(NotasNaAutoridade().size(), 2u);
    ASSERT_EQ(CopiasGuardadas(), 2);
    std::set<fs::path> queChegaram;
    for (const fs::path& pasta : PastasDosEnvios())
        for (const auto& arquivo : fs::directory_iterator(pasta)) queChegaram.insert(arquivo.path());
    // Then the authority cannot be reached at all, for three cycles, while the till sells on.
    autoridade->LimparFalhas();
    autoridade->Injetar({.tipo = TTipoFalha::Recusar, .ms = 600000});
    InserirCupomComXml(3, 23, "G");
    InserirCupomComXml(4, 24, "G");
    for (int ciclo = 0; ciclo < 3; ++ciclo) Ciclo();

    EXPECT_EQ(CopiasGuardadas(), 2) << LogDoMes();
    for (const fs::path& copia : queChegaram) EXPECT_TRUE(fs::exists(copia)) << copia;
    EXPECT_EQ(PastasDosEnvios().size(), 2u) << "the folders of sales 1 and 2 alone";

    autoridade->LimparFalhas();
    Ciclo();
    for (int sequencial = 1; sequencial <= 4; ++sequencial) EXPECT_EQ(Situacao(sequencial), "E/-/-") << LogDoMes();
    EXPECT_EQ(NotasNaAutoridade().size(), 4u);
    EXPECT_EQ(CopiasGuardadas(), 0);
    EXPECT_TRUE(PastasDosEnvios().empty()) << "an emptied folder is removed";
    ConferirPromessa(db, *autoridade, vendas);
}

INSTANTIATE_TEST_SUITE_P(Estados, QuedaDaAutoridade, ::testing::Values("SP", "PR"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(ArquivosGuardados, TheWorkOfASaleOpensNoKeptCopyOfAnotherSaleOfTheSameContentAndItsOwnOnce) {
    const zori::test::TOpcoesNfce opcoes = OpcoesDoCupom(20);
    InserirCupomComXml(1, "G", opcoes);
    // Earlier sales of the same items at the same price, filed in the same folder.
    const fs::path pasta = Enviados() / IndiceDaVenda(*LerVenda(vendas[1]));
    fs::create_directories(pasta);
    std::set<std::string> alheias;
    for (int i = 0; i < 30; ++i) {
        zori::test::TOpcoesNfce outra = opcoes;
        outra.Numero = 100 + i;
        outra.CodigoNumerico = 10000100 + i;
        outra.Emissao = "2026-12-12T09:" + zori::IntToStrZero(i, 2) + ":00-03:00";
        const std::string documento = zori::test::NfceDeTeste(outra);
        const std::string nome = zori::test::ChaveNfceDeTeste(outra) + "-" + LerVenda(documento)->Emissao + "-" +
                                 zori::IntToStrZero(i, 16) + "-nfe.xml";
        std::ofstream(pasta / nome) << documento;
        alheias.insert(nome);
    }
    // The first send reaches the authority and its answer is lost: the next cycle finds the
    // authorisation through its kept copy.
    autoridade->Injetar(Falha(TServico::Autorizacao, TTipoFalha::Cortar));
    TAberturasNaPasta primeiro(pasta);
    Ciclo();
    ASSERT_EQ(Situacao(1), "G/-/-") << LogDoMes();
    TAberturasNaPasta segundo(pasta);
    Ciclo();

    EXPECT_EQ(Situacao(1), "E/-/-") << LogDoMes();
    for (TAberturasNaPasta* ciclo : {&primeiro, &segundo})
        for (const auto& [nome, vezes] : ciclo->Contagem()) {
            if (zori::IsAtomicTemporaryName(nome)) continue;
            EXPECT_FALSE(alheias.count(nome)) << nome << " opened " << vezes << " times";
            EXPECT_LE(vezes, 1) << nome;
        }
    EXPECT_EQ(CopiasGuardadas(), 30);
    ConferirPromessa(db, *autoridade, vendas);
}

TEST_F(ArquivosGuardados, ANumberAnotherRowHoldsLooksForThatRowsSaleInItsOwnFoldersEachListedOnceByTheWork) {
    // Sale 1 authorised under number 20; the till gives number 20 again to another sale of the
    // same items at another moment, which is refused 539 naming sale 1's key.
    const zori::test::TOpcoesNfce venda = OpcoesDoCupom(20);
    InserirCupomComXml(1, "G", venda);
    Ciclo();
    ASSERT_EQ(Situacao(1), "E/-/-") << LogDoMes();
    zori::test::TOpcoesNfce outra = venda;
    outra.CodigoNumerico = 20202020;
    outra.Emissao.replace(11, 8, venda.Emissao.substr(11, 8) == "00:00:01" ? "00:00:02" : "00:00:01");
    InserirCupomComXml(2, "G", outra);
    // An earlier version filed a copy of each row's send under the row's SEQUENCIAL.
    const fs::path daOutraLinha = Enviados() / "1" / (Chave(1) + "-0000000000000001-nfe.xml");
    const fs::path destaLinha = Enviados() / "2" / (Chave(2) + "-0000000000000002-nfe.xml");
    for (const fs::path& copia : {daOutraLinha, destaLinha}) fs::create_directories(copia.parent_path());
    std::ofstream(daOutraLinha) << vendas[1];
    std::ofstream(destaLinha) << vendas[2];
    TAberturasNaPasta outraLinha(daOutraLinha.parent_path());
    TAberturasNaPasta estaLinha(destaLinha.parent_path());

    Ciclo();

    EXPECT_EQ(Situacao(2), "E/-/-") << LogDoMes();
    EXPECT_EQ(ColunaDoCupom(2, "NUMERONOTAFISCAL"), "21");
    EXPECT_EQ(outraLinha.AberturasDaPasta(), 1) << "sale 1 is looked for under row 1's SEQUENCIAL";
    EXPECT_EQ(estaLinha.AberturasDaPasta(), 1) << "row 2's folder is listed once, for its own sale alone";
    // An earlier version's copy files no till's instant: it cannot date sale 1, and is not opened.
    EXPECT_TRUE(outraLinha.Contagem().empty());
    EXPECT_TRUE(fs::exists(daOutraLinha));
    EXPECT_TRUE(fs::exists(destaLinha));
    ConferirPromessa(db, *autoridade, vendas);
}

TEST_F(ArquivosGuardados, ANumberHeldByASaleNoRowHoldsIsShownAnothersByItsKeptCopyReadByTheWorksOneReader) {
    // Sale 1 is authorised under number 20 and its answer is lost: its copy stays kept. A
    // restored database loses its row, and the till gives number 20 to a sale of other items.
    InserirCupomComXml(1, 20, "G");
    autoridade->Injetar(Falha(TServico::Autorizacao, TTipoFalha::Cortar));
    Ciclo();
    ASSERT_EQ(NotasNaAutoridade().size(), 1u) << LogDoMes();
    ASSERT_EQ(CopiasGuardadas(), 1);
    const fs::path pastaDaPrimeira = PastasDosEnvios().at(0);
    const std::string copiaDaPrimeira = fs::directory_iterator(pastaDaPrimeira)->path().filename().string();
    db.Execute("DELETE FROM NOTASENTRADASESAIDAS WHERE SEQUENCIAL = 1;\n");
    zori::test::TOpcoesNfce outra = OpcoesDoCupom(20);
    outra.CodigoNumerico = 20202020;
    outra.CentavosPorItem += 1;
    InserirCupomComXml(2, "G", outra);
    TAberturasNaPasta daPrimeira(pastaDaPrimeira);

    Ciclo();

    EXPECT_EQ(Situacao(2), "E/-/-") << LogDoMes();
    EXPECT_EQ(ColunaDoCupom(2, "NUMERONOTAFISCAL"), "21");
    EXPECT_EQ(LinhasDoLog({"é de outra venda, que nenhum cupom tem", pastaDaPrimeira.string()}), 1) << LogDoMes();
    // The search by key lists each folder once, the sale's own among them, and opens the one
    // copy its name admits once.
    EXPECT_EQ(daPrimeira.AberturasDaPasta(), 1);
    EXPECT_EQ(daPrimeira.Contagem(), (std::map<std::string, int>{{copiaDaPrimeira, 1}}));
}

TEST_F(ArquivosGuardados, AnEntryAmongTheKeptSendsThatCannotBeReadIsNamedAndTheSaleIsWorkedFromItsCopy) {
    InserirCupomComXml(1, 20, "G");
    // A link that loops where the sale's copies are kept.
    const fs::path pasta = Enviados() / IndiceDaVenda(*LerVenda(vendas[1]));
    fs::create_directories(pasta);
    const fs::path laco = pasta / "laco-nfe.xml";
    fs::create_symlink("laco-nfe.xml", laco);
    // The first send reaches the authority and its answer is lost.
    autoridade->Injetar(Falha(TServico::Autorizacao, TTipoFalha::Cortar));
    Ciclo();
    ASSERT_EQ(Situacao(1), "G/-/-") << LogDoMes();

    Ciclo();

    EXPECT_EQ(Situacao(1), "E/-/-") << LogDoMes();
    EXPECT_GE(LinhasDoLog({laco.string(), "não puderam ser lidos"}), 1) << LogDoMes();
    ConferirPromessa(db, *autoridade, vendas);
}

TEST_F(ArquivosGuardados, ACopyOfAnotherSaleThatCannotBeMovedAsideIsLeftWhereItIsLoggedOnceAndTheSaleIsSent) {
    CupomAutorizado(2, 21, "E");
    InserirCupomComXml(1, 20, "G");
    // An earlier version filed a copy of sale 2 under coupon 1's SEQUENCIAL, and a file has taken
    // the name of the folder such copies are moved to.
    const fs::path alheia = Enviados() / "1" / (Chave(2) + "-0000000000000001-nfe.xml");
    fs::create_directories(alheia.parent_path());
    std::ofstream(alheia) << vendas[2];
    std::ofstream(Enviados() / "SEM_CUPOM") << "not a folder";
    // The first send is refused for a moment: sale 1 is worked by two cycles.
    autoridade->Injetar({.servico = TServico::Autorizacao, .tipo = TTipoFalha::Http503, .vezes = 1});

    Ciclo();
    Ciclo();

    EXPECT_EQ(Situacao(1), "E/-/-") << LogDoMes();
    EXPECT_TRUE(fs::exists(alheia));
    EXPECT_EQ(LinhasDoLog({alheia.string(), "não pôde ser afastado para SEM_CUPOM"}), 1) << LogDoMes();
    EXPECT_EQ(LinhasDoLog({alheia.string(), "foi afastado"}), 0) << LogDoMes();
    EXPECT_EQ(Registros("XML_CANCELAMENTO"), 0);
    ConferirPromessa(db, *autoridade, vendas);
}

TEST_F(ArquivosGuardados, NoFolderOfTheKeptSendsIsKeptEmpty) {
    // Folders an earlier version left behind, one per sale it had kept copies of.
    for (const char* pasta : {"0123456789abcdef", "7"}) fs::create_directories(Enviados() / pasta);
    fs::create_directories(Enviados() / "SEM_CUPOM");
    form->FormCreate();
    EXPECT_TRUE(PastasDosEnvios().empty());
    EXPECT_TRUE(fs::is_directory(Enviados() / "SEM_CUPOM"));

    InserirCupomComXml(1, 20, "G");
    InserirCupomComXml(2, 21, "G");
    Ciclo();

    EXPECT_EQ(Situacao(1), "E/-/-") << LogDoMes();
    EXPECT_EQ(Situacao(2), "E/-/-") << LogDoMes();
    EXPECT_TRUE(PastasDosEnvios().empty());
}

}  // namespace
}  // namespace quiravel::test
