// The monitor is not alone in the store: the till's sales program numbers its next sale from
// the store's rows and may ask for a cancellation while a coupon is at the authority, and the
// monitor of another till works the same old coupons at the same time. Whatever they do, no
// sale is authorised twice or nowhere, no row is recorded with another sale's document, and
// every cancellation and voiding keeps exactly one record.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/cupom/contexto/PontosDoTrabalho.h"
#include "platform/FileReading.h"
#include "platform/database/Database.h"
#include "tests/app/AutoridadeComEfeito.h"
#include "tests/app/ConferenciaDaLoja.h"
#include "tests/app/LojaFixture.h"
#include "tests/support/ExecutarPrograma.h"
#include "tests/support/TempFolder.h"

extern char** environ;

namespace quiravel::test {
namespace {

using zori::test::TFalha;
using zori::test::TServico;
using zori::test::TTipoFalha;

std::vector<std::string> Linhas(const std::string& texto) {
    std::vector<std::string> linhas;
    std::istringstream entrada(texto);
    for (std::string linha; std::getline(entrada, linha);) linhas.push_back(linha);
    return linhas;
}

// What a monitor of the program folder wrote of its cycles: the month's logs and the headless
// cycle's report, each after a line naming it when ComNomes.
std::string LogsDaPasta(const std::filesystem::path& Programa, bool ComNomes) {
    std::string logs;
    for (const auto& arquivo : std::filesystem::directory_iterator(Programa))
        if (arquivo.path().extension() == ".LOG" || arquivo.path().filename() == "ciclo.txt")
            logs += (ComNomes ? "== " + arquivo.path().string() + "\n" : "") + zori::ReadFileBytes(arquivo.path());
    return logs;
}

class DoisAtores : public LojaFixture {
protected:
    // A sale of its own: its own numeric code and price, so that no two sales share a key
    // or a total.
    zori::test::TOpcoesNfce Venda(int numero, int marca) const {
        zori::test::TOpcoesNfce o = OpcoesDoCupom(numero);
        o.CodigoNumerico = 10000000 * marca + numero;
        o.CentavosPorItem = 1000 + 100 * marca + numero % 100;
        if (marca % 2 == 0) o.CpfDestinatario = "52998224725";
        return o;
    }
    // Sales 3 and 4 both end authorised, 3 under 701 and 4 under 702, and the store is sound.
    void ConferirVendasEm701E702() {
        EXPECT_EQ(Situacao(3), "E/-/-");
        EXPECT_EQ(ColunaDoCupom(3, "NUMERONOTAFISCAL"), "701");
        EXPECT_EQ(Situacao(4), "E/-/-") << LogDoMes();
        EXPECT_EQ(ColunaDoCupom(4, "NUMERONOTAFISCAL"), "702");
        EXPECT_EQ(NotasNaAutoridade().size(), 3u);
        ConferirLoja();
    }
    int ProximoNumeroDaSerie() {
        return std::stoi(
            Coluna("SELECT MAX(NUMERONOTAFISCAL) + 1 FROM NOTASENTRADASESAIDAS WHERE "
                   "MODELONOTAFISCAL = '65' AND SERIENOTAFISCAL = '1'"));
    }
    std::string Chave(int sequencial) {
        std::string digitos;
        for (char c : ColunaDoCupom(sequencial, "CHAVENFE"))
            if (c >= '0' && c <= '9') digitos += c;
        return digitos;
    }
    int Pendentes() {
        return std::stoi(
            Coluna("SELECT COUNT(*) FROM NOTASENTRADASESAIDAS WHERE STATUSNFE IN ('G', 'C', '?', 'X', '*') "
                   "AND COALESCE(CSTAT, 0) IN (0, 108, 109, 999)"));
    }
    void CiclosAteOSilencio() {
        for (int ciclo = 0; ciclo < 4 && Pendentes() > 0; ++ciclo) Ciclo();
        EXPECT_EQ(Pendentes(), 0) << LogDoMes();
    }
    // A store whose series 1 already went up to 700, whose number 600 the authority holds
    // for one sale (2), and a second sale that the till also numbered 600 (3).
    void NumeroRepetido() {
        InserirCupom(1, "1", 700, "E");
        InserirCupomComXml(2, "G", Venda(600, 1));
        Ciclo();
        ASSERT_EQ(Situacao(2), "E/-/-") << LogDoMes();
        InserirCupomComXml(3, "G", Venda(600, 2));
    }
    // NumeroRepetido, and a cycle: sale 3 is refused as a duplicate of sale 2, renumbered to
    // 701, and the answer to its new number is lost.
    void RenumeradoSemResposta() {
        NumeroRepetido();
        autoridade->Injetar({.servico = TServico::Autorizacao, .tipo = TTipoFalha::Cortar, .apos = 1});
        Ciclo();
        ASSERT_EQ(NotasNaAutoridade().size(), 2u) << LogDoMes();
    }
    // The promise, with the sales the till stored and the voidings this monitor saved; the log
    // when it is broken.
    void ConferirLoja() {
        ConferirPromessa(db, *autoridade, vendas);
        ConferirInutilizacoesGuardadas(db, {program.Path()});
        if (HasFailure()) ADD_FAILURE() << LogDoMes();
    }
    // Till 2 in the store, with the settings of till 1.
    void CaixaDois() {
        db.Execute(
            "INSERT INTO MSAUT (CAIXA, NFCEIDTOKEN, NFCETOKEN, CRYPTLIB_NFCE, HTTPLIB_NFCE, XMLSIGNLIB_NFCE, "
            "SSLTYPE_NFCE, EMITIRCONTIGENCIA) SELECT 2, NFCEIDTOKEN, NFCETOKEN, CRYPTLIB_NFCE, HTTPLIB_NFCE, "
            "XMLSIGNLIB_NFCE, SSLTYPE_NFCE, EMITIRCONTIGENCIA FROM MSAUT WHERE CAIXA = 1;\n");
    }
    // The program folder of the monitor of another till, wired to this store and its double.
    void PrepararPasta(const std::filesystem::path& pasta, const std::filesystem::path& raiz, int caixa) {
        autoridade->InstalarConfianca(pasta);
        autoridade->EscreverTabelaServicos(pasta / "ZORiNFeServicos.ini");
        std::filesystem::create_directory_symlink(program.Path() / "Schemas", pasta / "Schemas");
        std::ofstream(pasta / "Veldrix.ini") << "[Veldrix]\r\nServidor=" << db.Server().host
                                             << "\r\nCaminho=" << db.Path() << "\r\nNFCeHomologacao=1\r\n";
        std::ofstream(raiz / "ConfCaixa.ini") << "[Caixa]\r\nIdCaixa=" << caixa << "\r\n";
    }
};

// ---- The till's next sale and a renumbered coupon whose answer was lost.

TEST_F(DoisAtores, ARenumberedCouponShowsItsNumberTakenBeforeItsAnswerComesSoTheNextSaleIsNumberedAfterIt) {
    ASSERT_NO_FATAL_FAILURE(RenumeradoSemResposta());
    EXPECT_EQ(ColunaDoCupom(3, "NUMERONOTAFISCAL"), "701");
    EXPECT_EQ(Situacao(3), "G/-/-");
    // The row's number, key and document agree from the moment the document may reach the
    // authority.
    EXPECT_NE(ColunaDoCupom(3, "XMLNFE").find("<nNF>701</nNF>"), std::string::npos);
    EXPECT_NE(ColunaDoCupom(3, "XMLNFE").find("Id=\"NFe" + Chave(3) + "\""), std::string::npos);

    // The till numbers its next sale from the store's rows.
    const int proximo = ProximoNumeroDaSerie();
    EXPECT_EQ(proximo, 702);
    InserirCupomComXml(4, "G", Venda(proximo, 3));
    CiclosAteOSilencio();

    EXPECT_EQ(Situacao(3), "E/-/-");
    EXPECT_EQ(ColunaDoCupom(3, "NUMERONOTAFISCAL"), "701");
    EXPECT_EQ(Situacao(4), "E/-/-");
    // One authorisation per sale.
    EXPECT_EQ(NotasNaAutoridade().size(), 3u);
    ConferirLoja();
}

TEST_F(DoisAtores, ANextSaleThatTakesTheRenumberedNumberAnywayGetsANumberOfItsOwnAndNeitherSaleIsDoubled) {
    ASSERT_NO_FATAL_FAILURE(RenumeradoSemResposta());
    const std::string chaveDe3 = Chave(3);

    // The till numbers its next sale in its own way and takes 701 too; and the customer of
    // sale 3 asks for it to be cancelled, so the new sale is worked first (the send kept for
    // sale 3 is still there when sale 4 is refused naming sale 3's key).
    InserirCupomComXml(4, "G", Venda(701, 3));
    db.Execute("UPDATE NOTASENTRADASESAIDAS SET STATUSNFE = 'C' WHERE SEQUENCIAL = 3;\n");
    CiclosAteOSilencio();

    // Sale 3 is found authorised under its new number, never renumbered again (and then
    // cancelled); sale 4, refused naming the key row 3 holds under 701, is another sale with
    // that number and takes the next one, never sale 3's authorisation.
    EXPECT_EQ(Situacao(3), "E/Y/-");
    EXPECT_EQ(ColunaDoCupom(3, "NUMERONOTAFISCAL"), "701");
    EXPECT_EQ(Chave(3), chaveDe3);
    EXPECT_EQ(Situacao(4), "E/-/-") << LogDoMes();
    EXPECT_EQ(ColunaDoCupom(4, "NUMERONOTAFISCAL"), "702");
    EXPECT_NE(Chave(4), chaveDe3);
    EXPECT_EQ(NotasNaAutoridade().size(), 3u);
    ConferirLoja();
}

TEST_F(DoisAtores, ACouponRenumberedInAnEarlierRunWhoseRowLostTheNumberIsFoundByItsOwnKeptSendNotRenumberedAgain) {
    ASSERT_NO_FATAL_FAILURE(RenumeradoSemResposta());
    // The row as an earlier version of the monitor left it: the old number and the till's
    // document, the new number only in the send kept for this row.
    DefinirTextos(3, {{"XMLNFE", vendas[3]}, {"CHAVENFE", "NFe" + zori::test::ChaveNfceDeTeste(Venda(600, 2))}});
    db.Execute("UPDATE NOTASENTRADASESAIDAS SET NUMERONOTAFISCAL = 600 WHERE SEQUENCIAL = 3;\n");
    // Nothing in the rows shows 701 taken, so the till's next sale takes it.
    InserirCupomComXml(4, "G", Venda(ProximoNumeroDaSerie(), 3));
    ASSERT_EQ(ColunaDoCupom(4, "NUMERONOTAFISCAL"), "701");

    CiclosAteOSilencio();

    // Sale 3 is recorded under the number the authority holds it with, not renumbered to 702;
    // the till's sale, refused naming sale 3's key, then takes 702.
    ConferirVendasEm701E702();
}

// ---- The till numbers its next sale while a renumbering holds its new number uncommitted.

// What the till does inside the renumbering's reservation transaction, once.
std::function<void()> gNaReserva;

void DentroDaReserva(std::string_view Ponto) {
    if (Ponto == kPontoRegistroAntesDoCommit && gNaReserva) std::exchange(gNaReserva, nullptr)();
}

class VendaDuranteAReserva : public DoisAtores {
protected:
    ~VendaDuranteAReserva() override {
        GanchoDoTrabalho = nullptr;
        gNaReserva = nullptr;
    }
    // NumeroRepetido, and a cycle in which sale 3 is renumbered: while its reservation of
    // 701 is written but not committed, the till numbers its next sale (4) from the rows,
    // which still show 600 for sale 3, and commits it first; Durante runs then too.
    void VendaNaJanela(const std::function<void()>& Durante = {}) {
        NumeroRepetido();
        gNaReserva = [this, Durante] {
            InserirCupomComXml(4, "G", vendaDoCaixa(ProximoNumeroDaSerie()));
            if (Durante) Durante();
        };
        GanchoDoTrabalho = &DentroDaReserva;
        Ciclo();
        GanchoDoTrabalho = nullptr;
        ASSERT_EQ(gNaReserva, nullptr) << "the reservation was never made\n" << LogDoMes();
        // The number sale 3 reserved.
        ASSERT_EQ(ColunaDoCupom(4, "NUMERONOTAFISCAL"), "701");
    }
    // The till's next sale, of the number it takes.
    std::function<zori::test::TOpcoesNfce(int)> vendaDoCaixa = [this](int numero) { return Venda(numero, 3); };
};

TEST_F(VendaDuranteAReserva, BothSalesEndAuthorisedUnderTwoNumbers) {
    ASSERT_NO_FATAL_FAILURE(VendaNaJanela());
    // Both committed the same number, and sale 3 was authorised with it.
    ASSERT_EQ(ColunaDoCupom(3, "NUMERONOTAFISCAL"), "701");
    EXPECT_EQ(Situacao(3), "E/-/-") << LogDoMes();

    // The till's sale is refused 539 naming the key row 3 holds under 701.
    CiclosAteOSilencio();

    ConferirVendasEm701E702();
}

TEST_F(VendaDuranteAReserva, TwoSalesOfTheSameItemsAndTotalAreTwoSalesAndBothEndAuthorised) {
    // Another customer buys the very items of sale 3, seconds later.
    vendaDoCaixa = [this](int numero) {
        zori::test::TOpcoesNfce o = Venda(numero, 2);
        char& segundo = o.Emissao[18];
        segundo = segundo == '9' ? '0' : static_cast<char>(segundo + 1);
        return o;
    };
    ASSERT_NO_FATAL_FAILURE(VendaNaJanela());
    ASSERT_EQ(Situacao(3), "E/-/-") << LogDoMes();

    CiclosAteOSilencio();

    ConferirVendasEm701E702();
}

TEST_F(VendaDuranteAReserva, ARenumberedSendRefusedForTheTillsSaleOfTheSameNumberIsRenumberedAgain) {
    // The till's sale reaches the authority first (as a till that sends its own sales would):
    // the renumbered send is refused 539 naming the key of the till's row.
    ASSERT_NO_FATAL_FAILURE(VendaNaJanela([this] {
        autoridade->Injetar(
            {.servico = TServico::Autorizacao,
             .tipo = TTipoFalha::CStatItem,
             .cStat = 539,
             .xMotivo = "Rejeição: Duplicidade de NF-e com diferença na Chave de Acesso [chNFe:" + Chave(4) + "]"});
    }));

    // Sale 3 took the next number in the same work, and the till's sale keeps its own.
    EXPECT_EQ(Situacao(3), "E/-/-") << LogDoMes();
    EXPECT_EQ(ColunaDoCupom(3, "NUMERONOTAFISCAL"), "702");
    CiclosAteOSilencio();
    EXPECT_EQ(Situacao(4), "E/-/-") << LogDoMes();
    EXPECT_EQ(ColunaDoCupom(4, "NUMERONOTAFISCAL"), "701");
    EXPECT_EQ(NotasNaAutoridade().size(), 3u);
    ConferirLoja();
}

// The process ends abruptly at the renumbering's two sensitive moments.
class RenumeracaoInterrompida : public DoisAtores, public ::testing::WithParamInterface<std::string_view> {};

// The point the child process ends at, and whether the renumbering has begun.
std::string_view gPontoDaQueda;
bool gRenumerando = false;

void CairNaRenumeracao(std::string_view Ponto) {
    if (Ponto == kPontoAposReserva) gRenumerando = true;
    if (gRenumerando && Ponto == gPontoDaQueda) raise(SIGKILL);
}

// The authority's answer to the renumbered send came, and the process ends before it is
// written.
class TAutoridadeQueCaiAposORenumerado : public IAutoridadeNFCe {
public:
    explicit TAutoridadeQueCaiAposORenumerado(IAutoridadeNFCe& Real) : real_(Real) {}
    TRespostaEnvio Enviar(int Sequencial, const TVenda& Venda) override {
        TRespostaEnvio resposta = real_.Enviar(Sequencial, Venda);
        CairNaRenumeracao("apos-a-resposta");
        return resposta;
    }
    TRespostaConsulta Consultar(const std::string& Chave) override { return real_.Consultar(Chave); }
    void AnexarProtocolo(const TRespostaConsulta& Consulta) override { real_.AnexarProtocolo(Consulta); }
    TRespostaEvento Cancelar(const TPedidoCancelamento& Pedido) override { return real_.Cancelar(Pedido); }
    TRespostaInutilizacao Inutilizar(const TPedidoInutilizacao& Pedido) override { return real_.Inutilizar(Pedido); }

private:
    IAutoridadeNFCe& real_;
};

TEST_P(RenumeracaoInterrompida, TheNextRunFinishesTheRenumberedSaleWithOneAuthorisation) {
    NumeroRepetido();
    std::fflush(nullptr);
    const pid_t filho = fork();
    if (filho == 0) {
        gPontoDaQueda = GetParam();
        GanchoDoTrabalho = &CairNaRenumeracao;
        std::unique_ptr<IAutoridadeNFCe> real = std::move(form->Autoridade);
        form->Autoridade = std::make_unique<TAutoridadeQueCaiAposORenumerado>(*real);
        Ciclo();
        _exit(0);
    }
    int status = 0;
    waitpid(filho, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the point was not reached: " << status;
    EXPECT_EQ(ColunaDoCupom(3, "NUMERONOTAFISCAL"), "701");

    CiclosAteOSilencio();

    EXPECT_EQ(Situacao(3), "E/-/-");
    EXPECT_EQ(ColunaDoCupom(3, "NUMERONOTAFISCAL"), "701");
    EXPECT_EQ(NotasNaAutoridade().size(), 2u);
    ConferirLoja();
}

INSTANTIATE_TEST_SUITE_P(Pontos, RenumeracaoInterrompida,
                         ::testing::Values(kPontoAposReserva, std::string_view("apos-a-resposta")),
                         [](const auto& info) {
                             return info.param == kPontoAposReserva ? std::string("AposAReserva")
                                                                    : std::string("AposARespostaDoRenumerado");
                         });

// ---- The till's sales program writes the row while the monitor works it.

// Runs statements in a transaction that never waits for a row another connection holds, as
// a till's sales program may: fails at once when the monitor holds the row.
int ExecutarSemEspera(const TestDatabase& db, const std::string& comandos) {
    TempFolder pasta;
    const std::filesystem::path script = pasta.Path() / "caixa.sql";
    std::ofstream(script) << "SET TRANSACTION NO WAIT;\n" << comandos << "\nCOMMIT;\n";
    const FirebirdTestServer& servidor = db.Server();
    return ExecutarPrograma({"isql-fb", "-q", "-b", "-user", servidor.user, "-password", servidor.password, "-i",
                             script.string(), servidor.host + "/" + servidor.port + ":" + db.Path()})
        .codigo;
}

TEST_F(DoisAtores, TheTillsOwnWriteToTheRowSucceedsWithoutWaitingWhileTheCouponIsAtTheAuthority) {
    InserirCupomComXml(1, "G", Venda(30, 1));
    std::unique_ptr<IAutoridadeNFCe> real = std::move(form->Autoridade);
    // The till asks for the sale's cancellation while it is being sent.
    int codigoDoCaixa = -1;
    form->Autoridade = std::make_unique<TAutoridadeComEfeito>(*real, [&](int sequencial) {
        codigoDoCaixa = ExecutarSemEspera(db, "UPDATE NOTASENTRADASESAIDAS SET STATUSNFE = 'C' WHERE SEQUENCIAL = " +
                                                  std::to_string(sequencial) + ";");
    });

    Ciclo();

    EXPECT_EQ(codigoDoCaixa, 0);
    // Authorised, then cancelled at once, as the till asked meanwhile.
    EXPECT_EQ(Situacao(1), "E/Y/-") << LogDoMes();
    EXPECT_EQ(Coluna("SELECT COUNT(*) FROM XML_CANCELAMENTO"), "1");
    form->Autoridade = std::move(real);
    ConferirPromessa(db, *autoridade, vendas);
}

// ---- A cancellation another actor got from the authority, whose record this side lacks.

TEST_F(DoisAtores, AnAnswerThatTheKeyIsCancelledAlreadyIsRecordedFromTheConsultationsEventNeverWithoutIt) {
    // Sale 1 authorised and cancelled by a monitor whose writes of both were lost: the row is
    // as the till left it, and the store keeps no record.
    InserirCupomComXml(1, "C", Venda(40, 1));
    Ciclo();
    ASSERT_EQ(Situacao(1), "E/Y/-") << LogDoMes();
    db.Execute(
        "DELETE FROM XML_CANCELAMENTO;\n"
        "UPDATE NOTASENTRADASESAIDAS SET STATUSNFE = 'C', CANCELADO = NULL, PROTOCOLO = NULL WHERE SEQUENCIAL = 1;\n");
    DefinirTextos(1, {{"XMLNFE", vendas[1]}, {"CHAVENFE", "NFe" + zori::test::ChaveNfceDeTeste(Venda(40, 1))}});

    // Its send is answered 218 (cancelled), or its cancellation 573 or 420.
    Ciclo();

    EXPECT_EQ(Situacao(1), "E/Y/-") << LogDoMes();
    EXPECT_EQ(Coluna("SELECT COUNT(*) FROM XML_CANCELAMENTO"), "1");
    // The record is the authority's own event of the key.
    const std::string chave = NotasNaAutoridade().at(0).substr(4, 44);
    EXPECT_NE(Coluna("SELECT XML FROM XML_CANCELAMENTO").find("<chNFe>" + chave + "</chNFe>"), std::string::npos);
}

// ---- Two monitors on the same old coupons.

// One run of the headless cycle program as a process of its own, as the monitor of another
// till (or another machine) runs beside this one: its own program folder, its own till, its
// own single-instance lock.
class TMonitorDeOutroCaixa {
public:
    TMonitorDeOutroCaixa(const std::filesystem::path& Programa, const std::filesystem::path& Raiz,
                         const std::filesystem::path& Travas)
        : programa_(Programa), raiz_(Raiz), travas_(Travas) {}
    ~TMonitorDeOutroCaixa() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    void Iniciar() {
        codigo_ = -1;
        std::vector<std::string> ambiente;
        for (char** v = environ; *v != nullptr; ++v)
            if (std::string_view(*v).rfind("QUIRAVEL_LOCK_FOLDER=", 0) != 0) ambiente.emplace_back(*v);
        ambiente.push_back("QUIRAVEL_LOCK_FOLDER=" + travas_.string());
        std::vector<std::string> argumentos{QUIRAVEL_CYCLE_PROGRAM, "--program-folder", programa_.string(),
                                            "--root-folder", raiz_.string()};
        std::vector<char*> argv, envp;
        for (std::string& a : argumentos) argv.push_back(a.data());
        for (std::string& e : ambiente) envp.push_back(e.data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        posix_spawn_file_actions_t acoes;
        posix_spawn_file_actions_init(&acoes);
        const std::string saida = (programa_ / "ciclo.txt").string();
        posix_spawn_file_actions_addopen(&acoes, STDOUT_FILENO, saida.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2(&acoes, STDOUT_FILENO, STDERR_FILENO);
        const int erro = posix_spawn(&pid_, argv[0], &acoes, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&acoes);
        if (erro != 0) pid_ = -1;
    }
    // The exit code, or -1 when it ended by a signal.
    int Esperar() {
        int status = 0;
        if (pid_ <= 0) return codigo_;
        if (::waitpid(pid_, &status, 0) != pid_) return -1;
        pid_ = -1;
        codigo_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return codigo_;
    }
    // Whether the run has ended, without waiting for it; Esperar then gives its exit code.
    bool Terminou() {
        int status = 0;
        if (pid_ <= 0) return true;
        if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
        pid_ = -1;
        codigo_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return true;
    }
    // The running process, as the database server knows its connection (MON$REMOTE_PID).
    pid_t Pid() const { return pid_; }
    void Matar() {
        if (pid_ > 0) ::kill(pid_, SIGKILL);
        Esperar();
    }
    int Ciclo() {
        Iniciar();
        return Esperar();
    }

private:
    std::filesystem::path programa_, raiz_, travas_;
    pid_t pid_ = -1;
    int codigo_ = -1;
};

struct CasoDoisMonitores {
    const char* nome;
    // Which monitor starts first (0 or 1) and so meets the slow answer.
    int primeiro = 0;
    // -1: nobody is killed; 0 or 1: that monitor is killed in the middle of its cycle.
    int morto = -1;
    // Both monitors as the same till (two machines given one till number).
    bool mesmoCaixa = false;
};

void PrintTo(const CasoDoisMonitores& caso, std::ostream* os) { *os << caso.nome; }

class DoisMonitores : public DoisAtores, public ::testing::WithParamInterface<CasoDoisMonitores> {
protected:
    DoisMonitores() {
        CaixaDois();
        for (int i = 0; i < 2; ++i) {
            const int caixa = GetParam().mesmoCaixa ? 1 : i + 1;
            PrepararPasta(pastas_[i].programa.Path(), pastas_[i].raiz.Path(), caixa);
            monitores_[i] = std::make_unique<TMonitorDeOutroCaixa>(pastas_[i].programa.Path(), pastas_[i].raiz.Path(),
                                                                   pastas_[i].travas.Path());
        }
    }

    // The store: ten coupons of till 1 issued six days ago: sales to authorise (one the till
    // asked to cancel), and two numbers to void (one whose key never left the till).
    void LojaAntiga() {
        for (int s = 1; s <= 8; ++s) InserirCupomComXml(s, s == 8 ? "C" : "G", Venda(100 + s, s));
        InserirCupomComXml(9, "?", Venda(109, 9));
        InserirCupomComXml(10, "?", Venda(110, 10));
        DefinirTexto(10, "CHAVENFE", "NFe" + std::string(44, '0'));
        db.Execute("UPDATE NOTASENTRADASESAIDAS SET DATAEMISSAO = CURRENT_DATE - 6;\n");
    }

    // Both monitors run one cycle side by side, from the same coupons in the same order: the
    // first one's answers of Servico on its first coupons come slowly (though within the
    // exchange's time-out), and the second starts only once the first is waiting for the
    // first of them, so that it reaches the coupons the first is still working; the one to
    // kill dies while such an answer is on its way. Returns the number of the last request
    // the double had received before.
    int CicloLadoALado(TServico Servico) {
        const CasoDoisMonitores& caso = GetParam();
        const int antes = UltimoPedido();
        autoridade->Injetar({.servico = Servico, .tipo = TTipoFalha::Lento, .vezes = 3, .ms = 4000});
        TMonitorDeOutroCaixa& primeiro = *monitores_[caso.primeiro];
        TMonitorDeOutroCaixa& segundo = *monitores_[1 - caso.primeiro];
        primeiro.Iniciar();
        EsperarPedido(std::string(zori::autoridade::Descricao(Servico).nome), antes);
        segundo.Iniciar();
        if (caso.morto >= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2500));
            monitores_[caso.morto]->Matar();
        }
        primeiro.Esperar();
        segundo.Esperar();
        autoridade->LimparFalhas();
        return antes;
    }

    // Until the double has received a request of the service after request Desde.
    void EsperarPedido(const std::string& servico, int Desde) {
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < limite) {
            for (const auto& pedido : autoridade->Pedidos())
                if (pedido.servico == servico && pedido.numero > Desde) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ADD_FAILURE() << "no request of " << servico << " came";
    }

    int UltimoPedido() {
        int ultimo = 0;
        for (const auto& pedido : autoridade->Pedidos()) ultimo = std::max(ultimo, pedido.numero);
        return ultimo;
    }

    void CiclosAteOSilencio() {
        for (int ciclo = 0; ciclo < 6 && Pendentes() > 0; ++ciclo) monitores_[ciclo % 2]->Ciclo();
        EXPECT_EQ(Pendentes(), 0) << Logs();
    }

    // The coupon numbers that requests of the service after request Desde carried on more
    // than one connection: coupons both monitors reached (each monitor's cycle keeps one
    // connection to the authority).
    std::set<int> CuponsDeDuasConexoes(const std::string& servico, int Desde) {
        std::map<int, std::set<std::uint64_t>> conexoes;
        for (const auto& pedido : autoridade->Pedidos()) {
            if (pedido.servico != servico || pedido.numero <= Desde) continue;
            const std::string corpo = autoridade->CorpoDoPedido(pedido.numero);
            for (std::size_t p = corpo.find("<chNFe>"); p != std::string::npos; p = corpo.find("<chNFe>", p + 1))
                conexoes[std::stoi(corpo.substr(p + 7 + 25, 9))].insert(pedido.conexao);
            if (const std::size_t p = corpo.find("<nNF>"); p != std::string::npos)
                conexoes[std::stoi(corpo.substr(p + 5))].insert(pedido.conexao);
        }
        std::set<int> cupons;
        for (const auto& [numero, deQuem] : conexoes)
            if (deQuem.size() > 1) cupons.insert(numero);
        return cupons;
    }

    // The double's journal after request Desde, one request a line.
    std::string Diario(int Desde) {
        std::ostringstream diario;
        for (const auto& pedido : autoridade->Pedidos()) {
            if (pedido.numero <= Desde) continue;
            const std::string corpo = autoridade->CorpoDoPedido(pedido.numero);
            const std::size_t chave = corpo.find("<chNFe>");
            diario << pedido.numero << " " << pedido.servico << " conexao " << pedido.conexao << " " << pedido.falha
                   << " " << (chave == std::string::npos ? "" : corpo.substr(chave + 7, 44)) << "\n";
        }
        return diario.str();
    }

    std::string Logs() {
        std::string logs;
        for (const auto& pasta : pastas_) logs += LogsDaPasta(pasta.programa.Path(), true);
        return logs;
    }

private:
    struct TPastas {
        TempFolder programa, raiz, travas;
    };
    TPastas pastas_[2];
    std::unique_ptr<TMonitorDeOutroCaixa> monitores_[2];
};

TEST_P(DoisMonitores, NothingIsAuthorisedTwiceOrLostAndEveryCancellationHasOneRecord) {
    LojaAntiga();

    // Phase A: authorisations and voidings.
    const int faseA = CicloLadoALado(TServico::Autorizacao);
    const std::set<int> encontros = CuponsDeDuasConexoes("autorizacao", faseA);
    CiclosAteOSilencio();
    EXPECT_FALSE(encontros.empty()) << "the monitors never met on one coupon";
    EXPECT_EQ(Situacao(8), "E/Y/-") << Logs();
    EXPECT_EQ(Situacao(9), "I/Y/-") << Logs();
    EXPECT_EQ(Situacao(10), "I/Y/-") << Logs();
    ConferirPromessa(db, *autoridade, vendas);
    if (HasFailure()) return;

    // Phase B, days later (in SP an authorisation dates the coupon the day it was sent): the
    // till asks for the cancellation of every sale.
    db.Execute(
        "UPDATE NOTASENTRADASESAIDAS SET STATUSNFE = '*', DATAEMISSAO = CURRENT_DATE - 6 "
        "WHERE STATUSNFE = 'E' AND CANCELADO IS NULL;\n");
    const int faseB = CicloLadoALado(TServico::Evento);
    std::set<int> cancelamentosDeDois = CuponsDeDuasConexoes("evento", faseB);
    for (int numero : CuponsDeDuasConexoes("consulta", faseB)) cancelamentosDeDois.insert(numero);
    CiclosAteOSilencio();
    EXPECT_FALSE(cancelamentosDeDois.empty()) << "the monitors never met on one cancellation\n" << Diario(faseB);
    EXPECT_EQ(Coluna("SELECT LIST(STATUSNFE || '/' || COALESCE(CANCELADO, '-') || '/' || COALESCE(CSTAT, 0), ' ') "
                     "FROM (SELECT * FROM NOTASENTRADASESAIDAS ORDER BY SEQUENCIAL)"),
              "E/Y/0 E/Y/0 E/Y/0 E/Y/0 E/Y/0 E/Y/0 E/Y/0 E/Y/0 I/Y/0 I/Y/0");
    ConferirPromessa(db, *autoridade, vendas);
    if (HasFailure()) ADD_FAILURE() << Logs();
}

INSTANTIATE_TEST_SUITE_P(Rodadas, DoisMonitores,
                         ::testing::Values(CasoDoisMonitores{.nome = "UmDepoisDois", .primeiro = 0},
                                           CasoDoisMonitores{.nome = "DoisDepoisUm", .primeiro = 1},
                                           CasoDoisMonitores{.nome = "OPrimeiroMorre", .primeiro = 0, .morto = 0},
                                           CasoDoisMonitores{.nome = "OSegundoMorre", .primeiro = 1, .morto = 0},
                                           CasoDoisMonitores{.nome = "MesmoCaixa", .primeiro = 0, .mesmoCaixa = true}),
                         [](const auto& info) { return std::string(info.param.nome); });

}  // namespace
}  // namespace quiravel::test

namespace quiravel::test {
namespace {

// ---- The record of a legal act whose row another actor changed while it was at the authority.

struct CasoRegistroSemLinha {
    const char* nome;
    // The till's request: "X" for a sale authorised earlier (cancelled), "?" for one that never
    // reached the authority (voided).
    std::string status;
    const char* tabela;
    const char* aceite;  // what the record's answer says
};

void PrintTo(const CasoRegistroSemLinha& caso, std::ostream* os) { *os << caso.nome; }

class RegistroSemLinha : public DoisAtores, public ::testing::WithParamInterface<CasoRegistroSemLinha> {};

TEST_P(RegistroSemLinha, TheTillDeletingTheRowWhileTheActIsAtTheAuthorityLosesNoRecord) {
    const CasoRegistroSemLinha& caso = GetParam();
    InserirCupomComXml(1, "G", Venda(60, 1));
    if (caso.status == "X") {
        Ciclo();
        ASSERT_EQ(Situacao(1), "E/-/-") << LogDoMes();
    }
    db.Execute("UPDATE NOTASENTRADASESAIDAS SET STATUSNFE = '" + caso.status + "' WHERE SEQUENCIAL = 1;\n");
    std::unique_ptr<IAutoridadeNFCe> real = std::move(form->Autoridade);
    auto comEfeito = std::make_unique<TAutoridadeComEfeito>(*real, nullptr);
    std::string protocolo;
    const auto apagar = [&](const std::string& aceito) {
        protocolo = aceito;
        db.Execute("DELETE FROM NOTASENTRADASESAIDAS WHERE SEQUENCIAL = 1;\n");
    };
    comEfeito->DepoisDoEvento = [&](const TRespostaEvento& r) { apagar(r.nProt); };
    comEfeito->DepoisDaInutilizacao = [&](const TRespostaInutilizacao& r) { apagar(r.Protocolo); };
    form->Autoridade = std::move(comEfeito);

    Ciclo();

    EXPECT_EQ(Coluna("SELECT COUNT(*) FROM NOTASENTRADASESAIDAS"), "0");
    EXPECT_EQ(Coluna(std::string("SELECT COUNT(*) FROM ") + caso.tabela), "1");
    const std::string registro = Coluna(std::string("SELECT XML FROM ") + caso.tabela);
    EXPECT_NE(registro.find(caso.aceite), std::string::npos) << registro;
    // One line names the accepted act, its protocol and what became of the row.
    ASSERT_FALSE(protocolo.empty());
    int linhas = 0;
    for (const std::string& linha : Linhas(LogDoMes()))
        if (linha.find("protocolo " + protocolo) != std::string::npos &&
            linha.find("não existe mais") != std::string::npos)
            ++linhas;
    EXPECT_EQ(linhas, 1) << LogDoMes();
    form->Autoridade = std::move(real);
    ConferirLoja();
}

INSTANTIATE_TEST_SUITE_P(
    Atos, RegistroSemLinha,
    ::testing::Values(CasoRegistroSemLinha{"Cancelamento", "X", "XML_CANCELAMENTO", "<cStat>135</cStat>"},
                      CasoRegistroSemLinha{"Inutilizacao", "?", "XML_INUTILIZACAO", "<cStat>102</cStat>"}),
    [](const auto& info) { return std::string(info.param.nome); });

// ---- Two monitors voiding one number.

// The monitor of till 2 beside this one (till 1), on the store's old coupons.
class OutroMonitor : public DoisAtores {
protected:
    OutroMonitor() {
        CaixaDois();
        PrepararPasta(programaDoOutro.Path(), raizDoOutro.Path(), 2);
    }

    std::string LogDoOutro() { return LogsDaPasta(programaDoOutro.Path(), false); }

    // Its folders, made before it.
    TempFolder programaDoOutro, raizDoOutro, travasDoOutro;
    TMonitorDeOutroCaixa outro{programaDoOutro.Path(), raizDoOutro.Path(), travasDoOutro.Path()};
};

TEST_F(OutroMonitor, ASaleWhoseKeptSendIsOnAnotherTillIsNeitherVoidedNorRecordedThereAndThatTillCancelsIt) {
    // Till 1 sends the sale and loses the answer; the till then asks for its cancellation.
    InserirCupomComXml(1, "G", Venda(90, 1));
    autoridade->Injetar({.servico = TServico::Autorizacao, .tipo = TTipoFalha::Cortar});
    Ciclo();
    ASSERT_EQ(NotasNaAutoridade().size(), 1u) << LogDoMes();
    const std::string chave = NotasNaAutoridade()[0].substr(4, 44);
    // An old coupon, worked by the monitor of every till.
    db.Execute("UPDATE NOTASENTRADASESAIDAS SET STATUSNFE = '*', DATAEMISSAO = CURRENT_DATE - 6;\n");

    // Till 2 has no kept send of it: the sale it finds under the monitor's key is not shown to
    // be this one, so it neither voids the number nor writes anything.
    EXPECT_EQ(outro.Ciclo(), 0) << LogDoOutro();
    EXPECT_EQ(Situacao(1), "*/-/-") << LogDoOutro();
    EXPECT_EQ(Pedidos("inutilizacao"), 0);
    EXPECT_NE(LogDoOutro().find(chave), std::string::npos) << LogDoOutro();

    // Till 1 holds the kept send, and cancels the sale.
    Ciclo();
    EXPECT_EQ(Situacao(1), "E/Y/-") << LogDoMes();
    EXPECT_NE(NotasNaAutoridade()[0].find("cancelada"), std::string::npos);
    ConferirLoja();
}

TEST_F(OutroMonitor, ATillWhoseClockIsAheadOfTheAuthoritysLeavesTheSaleInItsWindowToTheTillThatCancelsIt) {
    // The authority's clock, and till 1's, two hours behind till 2's.
    const zori::TDateTime atras = zori::TDateTime::Now().AddSeconds(-2 * 3600);
    autoridade->FixarRelogio(DataHoraComFuso(atras));
    form->Agora = [] { return zori::TDateTime::Now().AddSeconds(-2 * 3600); };
    zori::test::TOpcoesNfce venda = Venda(90, 1);
    venda.Emissao = DataHoraComFuso(atras.AddSeconds(-60));
    InserirCupomComXml(1, "G", venda);
    autoridade->Injetar({.servico = TServico::Autorizacao, .tipo = TTipoFalha::Cortar});
    Ciclo();
    ASSERT_EQ(NotasNaAutoridade().size(), 1u) << LogDoMes();
    db.Execute("UPDATE NOTASENTRADASESAIDAS SET STATUSNFE = '*', DATAEMISSAO = CURRENT_DATE - 6;\n");

    // By its own clock SP's 30 minutes are long over; by the authority's, whose answer it holds,
    // they are not: nothing is recorded.
    EXPECT_EQ(outro.Ciclo(), 0) << LogDoOutro();
    EXPECT_EQ(Situacao(1), "*/-/-") << LogDoOutro();
    EXPECT_EQ(Pedidos("inutilizacao"), 0);

    Ciclo();
    EXPECT_EQ(Situacao(1), "E/Y/-") << LogDoMes();
    EXPECT_NE(NotasNaAutoridade()[0].find("cancelada"), std::string::npos);
    ConferirLoja();
}

TEST_F(OutroMonitor, ATillWhoseClockIsTenMinutesAheadDatesItsSaleAndItsCancellationByTheAuthoritysClock) {
    // The authority's clock, and till 1's, ten minutes behind till 2's.
    const zori::TDateTime atras = zori::TDateTime::Now().AddSeconds(-600);
    autoridade->FixarRelogio(DataHoraComFuso(atras));
    form->Agora = [] { return zori::TDateTime::Now().AddSeconds(-600); };
    InserirCupomComXml(1, "G", Venda(90, 1));
    Ciclo();
    ASSERT_EQ(Situacao(1), "E/-/-") << LogDoMes();
    // An old coupon of till 1 that the till asks to cancel, worked by the monitor of every till;
    // and a new sale of till 2, stored by its own clock.
    db.Execute("UPDATE NOTASENTRADASESAIDAS SET STATUSNFE = '*', DATAEMISSAO = CURRENT_DATE - 6;\n");
    zori::test::TOpcoesNfce nova = Venda(10, 2);
    nova.Serie = 2;
    nova.Emissao = DataHoraComFuso(zori::TDateTime::Now().AddSeconds(-60));
    InserirCupomComXml(2, "G", nova);

    EXPECT_EQ(outro.Ciclo(), 0) << LogDoOutro();

    // The consultation of the old coupon gave it the gap: the cancellation and its own sale
    // went dated by the authority's clock, each at once.
    EXPECT_EQ(Situacao(2), "E/-/-") << LogDoOutro();
    EXPECT_EQ(Situacao(1), "E/Y/-") << LogDoOutro();
    EXPECT_EQ(Pedidos("autorizacao"), 2);
    EXPECT_NE(LogDoOutro().find("adiantado em relação ao da SEFAZ"), std::string::npos) << LogDoOutro();
    ConferirLoja();
}

TEST_F(OutroMonitor, TheVoidingThisMonitorGotAcceptedIsRecordedAfterTheOtherMarkedTheNumberOn563) {
    InserirCupomComXml(1, "?", Venda(70, 1));
    db.Execute("UPDATE NOTASENTRADASESAIDAS SET DATAEMISSAO = CURRENT_DATE - 6;\n");
    // This monitor's voiding is accepted; before it writes, the other monitor voids the same
    // number, is answered 563 and marks the row.
    std::unique_ptr<IAutoridadeNFCe> real = std::move(form->Autoridade);
    auto comEfeito = std::make_unique<TAutoridadeComEfeito>(*real, nullptr);
    int codigoDoOutro = -1;
    comEfeito->DepoisDaInutilizacao = [&](const TRespostaInutilizacao& r) {
        if (r.cStat == 102) codigoDoOutro = outro.Ciclo();
    };
    form->Autoridade = std::move(comEfeito);

    Ciclo();

    EXPECT_EQ(codigoDoOutro, 0) << LogDoOutro();
    EXPECT_EQ(Pedidos("inutilizacao"), 2);
    EXPECT_NE(LogDoOutro().find("o protocolo da inutilização não está com este monitor"), std::string::npos)
        << LogDoOutro();
    EXPECT_EQ(Situacao(1), "I/Y/-") << LogDoMes();
    form->Autoridade = std::move(real);
    // One record, holding the acceptance and its protocol.
    ConferirLoja();
}

// The point this monitor's process ends at once a voiding was answered, in a child process.
bool gInutilizacaoRespondida = false;

void CairAntesDoCommitDaInutilizacao(std::string_view Ponto) {
    if (gInutilizacaoRespondida && Ponto == kPontoRegistroAntesDoCommit) raise(SIGKILL);
}

TEST_F(OutroMonitor, AVoidingAcceptedBeforeAKillWhileTheOtherMarksTheNumberOn563IsRecordedByTheNextCycle) {
    InserirCupomComXml(1, "?", Venda(75, 1));
    db.Execute("UPDATE NOTASENTRADASESAIDAS SET DATAEMISSAO = CURRENT_DATE - 6;\n");
    // This monitor's voiding is accepted and saved, and the process ends before its commit.
    std::fflush(nullptr);
    const pid_t filho = fork();
    if (filho == 0) {
        std::unique_ptr<IAutoridadeNFCe> real = std::move(form->Autoridade);
        auto comEfeito = std::make_unique<TAutoridadeComEfeito>(*real, nullptr);
        comEfeito->DepoisDaInutilizacao = [](const TRespostaInutilizacao&) { gInutilizacaoRespondida = true; };
        form->Autoridade = std::move(comEfeito);
        GanchoDoTrabalho = &CairAntesDoCommitDaInutilizacao;
        Ciclo();
        _exit(0);
    }
    int status = 0;
    waitpid(filho, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the point was not reached: " << status;
    ASSERT_EQ(Situacao(1), "?/-/-");
    // The other monitor voids the number, is answered 563 and marks the row without a record.
    EXPECT_EQ(outro.Ciclo(), 0) << LogDoOutro();
    ASSERT_EQ(Situacao(1), "I/Y/-") << LogDoOutro();
    ASSERT_EQ(Coluna("SELECT COUNT(*) FROM XML_INUTILIZACAO"), "0");

    // This monitor's next cycle, the row finished.
    Ciclo();

    EXPECT_EQ(Pedidos("inutilizacao"), 2);
    EXPECT_EQ(Coluna("SELECT COUNT(*) FROM XML_INUTILIZACAO"), "1") << LogDoMes();
    ConferirLoja();
    ConferirInutilizacoesGuardadas(db, {programaDoOutro.Path()});
}

TEST_F(DoisAtores, AnAcceptedVoidingReplacesTheRefusalAnEarlierMonitorKeptAsTheRecord) {
    InserirCupomComXml(1, "?", Venda(80, 1));
    std::unique_ptr<IAutoridadeNFCe> real = std::move(form->Autoridade);
    auto comEfeito = std::make_unique<TAutoridadeComEfeito>(*real, nullptr);
    // Before this monitor writes, an earlier version of the monitor on another till, answered
    // 563, marked the row and kept the refusal as the voiding's record.
    comEfeito->DepoisDaInutilizacao = [&](const TRespostaInutilizacao& r) {
        std::string recusa = r.XML;
        recusa.replace(recusa.find("<cStat>102</cStat>"), 18, "<cStat>563</cStat>");
        recusa.erase(recusa.find("<nProt>"), recusa.find("</nProt>") + 8 - recusa.find("<nProt>"));
        db.Execute("UPDATE NOTASENTRADASESAIDAS SET STATUSNFE = 'I', CANCELADO = 'Y' WHERE SEQUENCIAL = 1;\n");
        TestConnection outra(db);
        zori::db::TFDQuery registro(outra.connection, outra.write, outra.write);
        registro.SQL =
            "INSERT INTO XML_INUTILIZACAO (SEQUENCIAL, MODELO, SERIE, NUMEROINICIAL, NUMEROFINAL, CHAVE, XML) "
            "VALUES (GEN_ID(GEN_XML_INUTILIZACAO_ID, 1), '65', '1', 80, 80, :CHAVE, :XML)";
        registro.ParamByName("CHAVE").SetString(r.ID.substr(2));
        registro.ParamByName("XML").SetString(recusa);
        registro.ExecSQL();
    };
    form->Autoridade = std::move(comEfeito);

    Ciclo();

    EXPECT_EQ(Situacao(1), "I/Y/-") << LogDoMes();
    EXPECT_EQ(Coluna("SELECT COUNT(*) FROM XML_INUTILIZACAO"), "1");
    form->Autoridade = std::move(real);
    ConferirLoja();
}

// ---- Three actors on one cancellation record.

// What runs inside this monitor's next record transaction, before its commit, once.
std::function<void()> gAntesDoCommitDoRegistro;

void AntesDoCommitDoRegistro(std::string_view Ponto) {
    if (Ponto == kPontoRegistroAntesDoCommit && gAntesDoCommitDoRegistro)
        std::exchange(gAntesDoCommitDoRegistro, nullptr)();
}

class TresAtores : public OutroMonitor {
protected:
    ~TresAtores() override {
        GanchoDoTrabalho = nullptr;
        gAntesDoCommitDoRegistro = nullptr;
    }
    // Starts the other monitor's cycle and returns once it has ended or waits for a row
    // another connection holds (a locking statement of its connection still running).
    void OutroAteTerminarOuEsperar() {
        outro.Iniciar();
        const std::string esperando =
            "SELECT COUNT(*) FROM MON$STATEMENTS s JOIN MON$ATTACHMENTS a ON a.MON$ATTACHMENT_ID = "
            "s.MON$ATTACHMENT_ID WHERE a.MON$REMOTE_PID = " +
            std::to_string(outro.Pid()) + " AND s.MON$STATE = 1 AND s.MON$SQL_TEXT CONTAINING 'WITH LOCK'";
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!outro.Terminou() && Coluna(esperando) == "0") {
            if (std::chrono::steady_clock::now() > limite) {
                ADD_FAILURE() << "the other monitor neither ended nor waited\n" << LogDoOutro();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
};

TEST_F(TresAtores, ACancellationAcceptedWhileTheTillAndAnotherMonitorChangeTheRowKeepsOneRecord) {
    // An authorised sale whose cancellation the till asks days later: old enough for both tills.
    InserirCupomComXml(1, "G", Venda(90, 1));
    Ciclo();
    ASSERT_EQ(Situacao(1), "E/-/-") << LogDoMes();
    db.Execute(
        "UPDATE NOTASENTRADASESAIDAS SET STATUSNFE = '*', DATAEMISSAO = CURRENT_DATE - 6 WHERE SEQUENCIAL = 1;\n");
    std::unique_ptr<IAutoridadeNFCe> real = std::move(form->Autoridade);
    auto comEfeito = std::make_unique<TAutoridadeComEfeito>(*real, nullptr);
    comEfeito->DepoisDoEvento = [&](const TRespostaEvento& r) {
        if (r.cStat != 135) return;
        // This monitor holds the accepted event; the till asks for the cancellation again,
        // from another screen. While this monitor's record is written and not committed, the
        // other monitor works the row: the authority holds the sale cancelled, and it settles
        // the row with the authority's event.
        db.Execute("UPDATE NOTASENTRADASESAIDAS SET STATUSNFE = 'X' WHERE SEQUENCIAL = 1;\n");
        gAntesDoCommitDoRegistro = [this] { OutroAteTerminarOuEsperar(); };
    };
    form->Autoridade = std::move(comEfeito);
    GanchoDoTrabalho = &AntesDoCommitDoRegistro;

    Ciclo();

    GanchoDoTrabalho = nullptr;
    ASSERT_EQ(gAntesDoCommitDoRegistro, nullptr) << "no cancellation was accepted\n" << LogDoMes();
    EXPECT_EQ(outro.Esperar(), 0) << LogDoOutro();
    form->Autoridade = std::move(real);
    CiclosAteOSilencio();
    EXPECT_EQ(Situacao(1), "E/Y/-") << LogDoMes() << LogDoOutro();
    EXPECT_EQ(Coluna("SELECT COUNT(*) FROM XML_CANCELAMENTO"), "1") << LogDoMes() << LogDoOutro();
    ConferirLoja();
}

}  // namespace
}  // namespace quiravel::test
