// The cycle under faults: the authority's double failing at each exchange of the coupon
// work, and the store's database going away while a coupon is worked. Whatever happens, no
// row is lost or corrupted, every authorisation the authority gave ends up recorded, and the
// next cycle without the fault finishes the work without a second authorisation.
#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "app/cupom/contexto/PontosDoTrabalho.h"
#include "app/cupom/decisoes/DecisoesCupom.h"
#include "platform/AtomicFile.h"
#include "platform/AtomicFileTemporaries.h"
#include "platform/FileReading.h"
#include "platform/database/Database.h"
#include "tests/app/AutoridadeComEfeito.h"
#include "tests/app/ConferenciaDaLoja.h"
#include "tests/app/LojaFixture.h"
#include "tests/support/ProcessoFilho.h"
#include "tests/support/ProcessoNoFuso.h"
#include "tests/support/ProxyTcp.h"

namespace quiravel::test {
namespace {

using zori::test::TFalha;
using zori::test::TServico;
using zori::test::TTipoFalha;

bool XmlBemFormado(const std::string& xml) {
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr,
                                                                     nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR),
                                                       &xmlFreeDoc);
    return doc != nullptr;
}

// A document the authority holds: "nfe <key> <protocol> <cStat> autorizada|cancelada".
struct TNotaNaAutoridade {
    std::string chave;
    std::string protocolo;
};

class CicloComFalhas : public LojaFixture {
protected:
    // The mixed store: an authorised sale the till now wants cancelled (3), then a new
    // coupon (1), one to authorise and cancel (2), one that never reached the authority (4)
    // and one whose key never left the till (5).
    void LojaMista() {
        InserirCupomComXml(3, 23, "G");
        Ciclo();
        ASSERT_EQ(Situacao(3), "E/-/-") << LogDoMes();
        db.Execute("UPDATE NOTASENTRADASESAIDAS SET STATUSNFE = 'X' WHERE SEQUENCIAL = 3;\n");
        InserirCupomComXml(1, 21, "G");
        InserirCupomComXml(2, 22, "C");
        InserirCupomComXml(4, 24, "?");
        InserirCupomComXml(5, 25, "X");
        DefinirTexto(5, "CHAVENFE", "NFe" + std::string(44, '0'));
    }

    std::vector<TNotaNaAutoridade> NotasAutorizadas() {
        std::vector<TNotaNaAutoridade> notas;
        for (const std::string& linha : NotasNaAutoridade()) {
            std::istringstream campos(linha);
            std::string tipo;
            TNotaNaAutoridade nota;
            campos >> tipo >> nota.chave >> nota.protocolo;
            notas.push_back(nota);
        }
        return notas;
    }

    // Every row is there, its XML parses and holds the row's key; every row that records
    // an authorisation holds the protocol the authority gave that key.
    void ConferirLinhas(int linhas) {
        std::map<std::string, std::string> protocolos;
        for (const TNotaNaAutoridade& nota : NotasAutorizadas()) protocolos["NFe" + nota.chave] = nota.protocolo;
        quiravel::test::TestConnection conexao(db);
        zori::db::TFDQuery cupons(conexao.connection, conexao.read, conexao.write);
        cupons.SQL = "SELECT SEQUENCIAL, CHAVENFE, PROTOCOLO, XMLNFE FROM NOTASENTRADASESAIDAS ORDER BY SEQUENCIAL";
        cupons.Open();
        int lidas = 0;
        for (; !cupons.Eof(); cupons.Next(), ++lidas) {
            SCOPED_TRACE("coupon " + cupons.FieldByName("SEQUENCIAL").AsString());
            const std::string xml = cupons.FieldByName("XMLNFE").AsString();
            const std::string chave = cupons.FieldByName("CHAVENFE").AsString();
            EXPECT_TRUE(XmlBemFormado(xml));
            if (chave.find(std::string(20, '0')) == std::string::npos) {
                EXPECT_NE(xml.find("Id=\"" + chave + "\""), std::string::npos) << chave;
            }
            if (cupons.FieldByName("PROTOCOLO").IsNull()) continue;
            const std::string protocolo = cupons.FieldByName("PROTOCOLO").AsString();
            EXPECT_EQ(protocolos[chave], protocolo);
            EXPECT_NE(xml.find("<nProt>" + protocolo + "</nProt>"), std::string::npos);
        }
        EXPECT_EQ(lidas, linhas);
    }

    // The work is finished: each coupon in its final state, each sale authorised once, each
    // voiding this monitor saved recorded.
    void ConferirTrabalhoTerminado(const TInutilizacoesSemResposta& semResposta = {}) {
        EXPECT_EQ(Coluna("SELECT LIST(STATUSNFE || '/' || COALESCE(CANCELADO, '-') || '/' || "
                         "COALESCE(CAST(CSTAT AS VARCHAR(10)), '-'), ' ') FROM "
                         "(SELECT * FROM NOTASENTRADASESAIDAS ORDER BY SEQUENCIAL)"),
                  "E/-/- E/Y/- E/Y/- I/Y/- I/Y/-");
        EXPECT_EQ(NotasAutorizadas().size(), 3u);
        ConferirLinhas(5);
        ConferirPromessa(db, *autoridade, vendas, semResposta);
        ConferirInutilizacoesGuardadas(db, {program.Path()});
    }
    // The numbers the double holds voided.
    TInutilizacoesSemResposta NumerosInutilizados() {
        TInutilizacoesSemResposta numeros;
        for (const std::string& linha : autoridade->Situacao()) {
            std::istringstream campos(linha);
            std::string tipo, cnpj, modelo, serie, inicio;
            campos >> tipo >> cnpj >> modelo >> serie >> inicio;
            if (tipo == "inutilizacao") numeros.insert(serie + "/" + inicio);
        }
        return numeros;
    }
};

// ---- The authority failing at one exchange.

struct CasoFalha {
    std::string troca;
    TFalha falha;
};

void PrintTo(const CasoFalha& caso, std::ostream* os) {
    *os << caso.troca << " " << zori::autoridade::TextoDaFalha(caso.falha);
}

class FalhaNaTroca : public CicloComFalhas, public ::testing::WithParamInterface<CasoFalha> {
protected:
    // A silent authority holds every exchange it takes until the faults are cleared, so each
    // is given up at the client's time-out: one still long enough for the healthy exchanges
    // of the same cycle on a busy machine, short enough that the cycle ends in seconds.
    FalhaNaTroca() {
        if (GetParam().falha.tipo == TTipoFalha::Mudo) TimeOutMs = 5000;
    }
};

TEST_P(FalhaNaTroca, NoRowIsLostOrCorruptedAndTheNextCycleFinishesTheWork) {
    LojaMista();
    const CasoFalha& caso = GetParam();
    // The resend follows a first send refused with a correctable code.
    if (caso.troca == "reenvio")
        autoridade->Injetar({.servico = TServico::Autorizacao, .tipo = TTipoFalha::CStatItem, .cStat = 391});
    autoridade->Injetar(caso.falha);

    Ciclo();
    ConferirLinhas(5);
    // Every voiding exchange failed: a number voided all the same lost its answer on the way.
    const TInutilizacoesSemResposta semResposta =
        caso.troca == "inutilizacao" ? NumerosInutilizados() : TInutilizacoesSemResposta{};

    autoridade->LimparFalhas();
    Ciclo();
    ConferirTrabalhoTerminado(semResposta);
    if (HasFailure()) ADD_FAILURE() << LogDoMes();
}

std::vector<CasoFalha> Casos() {
    struct Troca {
        std::string nome;
        TServico servico;
        int apos;
    };
    const std::vector<Troca> trocas{{"envio", TServico::Autorizacao, 0},
                                    {"reenvio", TServico::Autorizacao, 1},
                                    {"consulta", TServico::Consulta, 0},
                                    {"evento", TServico::Evento, 0},
                                    {"inutilizacao", TServico::Inutilizacao, 0}};
    const std::vector<TFalha> falhas{{.tipo = TTipoFalha::Http503},
                                     {.tipo = TTipoFalha::Cortar},
                                     {.tipo = TTipoFalha::XmlQuebrado},
                                     {.tipo = TTipoFalha::Mudo},
                                     {.tipo = TTipoFalha::CStat, .cStat = 999}};
    std::vector<CasoFalha> casos;
    for (const Troca& troca : trocas)
        for (TFalha falha : falhas) {
            falha.servico = troca.servico;
            falha.apos = troca.apos;
            // Every exchange of the service fails, except for the resend, which is one.
            falha.vezes = troca.nome == "reenvio" ? 1 : 100;
            casos.push_back({troca.nome, falha});
        }
    return casos;
}

INSTANTIATE_TEST_SUITE_P(Matriz, FalhaNaTroca, ::testing::ValuesIn(Casos()), [](const auto& info) {
    std::string nome = info.param.troca + "_" + std::string(zori::autoridade::NomeDaFalha(info.param.falha.tipo));
    for (char& c : nome)
        if (c == '-') c = '_';
    return nome;
});

// ---- The store's database going away.

// The default authority, with the database cut off right after one service's answer comes
// in (an authorisation, or any answer of the cancellation or the voiding).
class TAutoridadeQueCortaOBanco : public IAutoridadeNFCe {
public:
    TAutoridadeQueCortaOBanco(IAutoridadeNFCe& Real, TProxyTcp& Proxy, TServico Servico = TServico::Autorizacao)
        : real_(Real), proxy_(Proxy), servico_(Servico) {}
    TRespostaEnvio Enviar(int Sequencial, const TVenda& Venda) override {
        TRespostaEnvio resposta = real_.Enviar(Sequencial, Venda);
        if (servico_ == TServico::Autorizacao && !resposta.Falhou && EhAutorizacao(resposta.cStat)) proxy_.Parar();
        return resposta;
    }
    TRespostaConsulta Consultar(const std::string& Chave) override { return real_.Consultar(Chave); }
    void AnexarProtocolo(const TRespostaConsulta& Consulta) override { real_.AnexarProtocolo(Consulta); }
    TRespostaEvento Cancelar(const TPedidoCancelamento& Pedido) override {
        TRespostaEvento resposta = real_.Cancelar(Pedido);
        if (servico_ == TServico::Evento) proxy_.Parar();
        return resposta;
    }
    TRespostaInutilizacao Inutilizar(const TPedidoInutilizacao& Pedido) override {
        TRespostaInutilizacao resposta = real_.Inutilizar(Pedido);
        if (servico_ == TServico::Inutilizacao) proxy_.Parar();
        return resposta;
    }

private:
    IAutoridadeNFCe& real_;
    TProxyTcp& proxy_;
    TServico servico_;
};

class BancoForaDoAr : public CicloComFalhas {
protected:
    BancoForaDoAr() : proxy(db.Server().host, std::stoi(db.Server().port)) {
        EscreverVeldrix(proxy.Host(), db.Path());
        std::ofstream(program.Path() / "Veldrix.ini", std::ios::app) << "NFCeHomologacao=1\r\n";
    }
    TProxyTcp proxy;
};

TEST_F(BancoForaDoAr, AnAuthorisationWhoseRowWriteFailedIsRecordedByTheNextCycleFromTheSavedDocument) {
    InserirCupomComXml(1, 21, "G");
    std::unique_ptr<IAutoridadeNFCe> real = std::move(form->Autoridade);
    form->Autoridade = std::make_unique<TAutoridadeQueCortaOBanco>(*real, proxy);

    Ciclo();

    ASSERT_EQ(NotasAutorizadas().size(), 1u);
    EXPECT_NE(LogDoMes().find("mas a gravação no banco falhou"), std::string::npos) << LogDoMes();
    EXPECT_EQ(Situacao(1), "G/-/-");

    proxy.Retomar();
    form->Autoridade = std::move(real);
    // The next send is dated later, so the authority's copy is not this send's document.
    form->Agora = [] { return zori::TDateTime::Now().AddSeconds(120); };
    Ciclo();

    EXPECT_EQ(Situacao(1), "E/-/-") << LogDoMes();
    ASSERT_EQ(NotasAutorizadas().size(), 1u);
    EXPECT_EQ(ColunaDoCupom(1, "PROTOCOLO"), NotasAutorizadas()[0].protocolo);
    // The very document the authority authorised, with its protocol.
    EXPECT_NE(ColunaDoCupom(1, "XMLNFE").find("<nfeProc"), std::string::npos);
    EXPECT_EQ(LogDoMes().find("não está mais disponível"), std::string::npos);
    ConferirLinhas(1);
    ConferirPromessa(db, *autoridade, vendas);
}

TEST_F(BancoForaDoAr, ACycleStartedWhileTheServerIsDownChangesNothingAndTheNextDoesTheWork) {
    InserirCupomComXml(1, 21, "G");
    proxy.Parar();

    Ciclo();

    EXPECT_TRUE(autoridade->Pedidos().empty());
    EXPECT_FALSE(LogDoMes().empty());

    proxy.Retomar();
    Ciclo();

    EXPECT_EQ(Situacao(1), "E/-/-") << LogDoMes();
    EXPECT_EQ(NotasAutorizadas().size(), 1u);
    ConferirLinhas(1);
    ConferirPromessa(db, *autoridade, vendas);
}

TEST_F(BancoForaDoAr, ACancellationOrVoidingWhoseRecordWasNotWrittenIsRecordedOnceByTheNextCycle) {
    // 3: an authorised sale the till wants cancelled; 5: a key that never left the till.
    InserirCupomComXml(3, 23, "G");
    Ciclo();
    ASSERT_EQ(Situacao(3), "E/-/-") << LogDoMes();
    db.Execute("UPDATE NOTASENTRADASESAIDAS SET STATUSNFE = 'X' WHERE SEQUENCIAL = 3;\n");
    InserirCupomComXml(5, 25, "X");
    DefinirTexto(5, "CHAVENFE", "NFe" + std::string(44, '0'));

    const auto cicloCortandoApos = [&](TServico servico) {
        std::unique_ptr<IAutoridadeNFCe> real = std::move(form->Autoridade);
        form->Autoridade = std::make_unique<TAutoridadeQueCortaOBanco>(*real, proxy, servico);
        Ciclo();
        proxy.Retomar();
        form->Autoridade = std::move(real);
    };
    // The cancellation is accepted, and the database goes before its record and row.
    cicloCortandoApos(TServico::Evento);
    EXPECT_EQ(Situacao(3), "X/-/-");
    EXPECT_EQ(Coluna("SELECT COUNT(*) FROM XML_CANCELAMENTO"), "0");
    // The next cycle finds it cancelled at the authority and records it from the
    // consultation; then the voiding is accepted and the database goes before its record.
    cicloCortandoApos(TServico::Inutilizacao);
    EXPECT_EQ(Situacao(3), "E/Y/-") << LogDoMes();
    EXPECT_EQ(Coluna("SELECT COUNT(*) FROM XML_CANCELAMENTO"), "1");
    EXPECT_EQ(Situacao(5), "X/-/-");
    EXPECT_EQ(Coluna("SELECT COUNT(*) FROM XML_INUTILIZACAO"), "0");

    Ciclo();

    EXPECT_EQ(Situacao(3), "E/Y/-") << LogDoMes();
    EXPECT_EQ(Situacao(5), "I/Y/-") << LogDoMes();
    ConferirPromessa(db, *autoridade, vendas);
}

// ---- The cycle ended abruptly, as by a power cut, at named points of the work.

enum class TMomento { AntesDoPedido, AposAResposta, Ponto };

struct CasoQueda {
    const char* nome;
    TServico servico;
    TMomento momento;
    std::string_view ponto{};
};

void PrintTo(const CasoQueda& caso, std::ostream* os) { *os << caso.nome; }

// The service whose exchange came last in the child, for the points of the database writes.
TServico gUltimoServico = TServico::Autorizacao;
const CasoQueda* gQueda = nullptr;

void Cair() { raise(SIGKILL); }

void CairNoPonto(std::string_view Ponto) {
    if (gQueda != nullptr && gQueda->momento == TMomento::Ponto && gQueda->ponto == Ponto &&
        gQueda->servico == gUltimoServico)
        Cair();
}

// The default authority, ending the process before one service's request or right after
// its answer.
class TAutoridadeQueCai : public IAutoridadeNFCe {
public:
    explicit TAutoridadeQueCai(IAutoridadeNFCe& Real) : real_(Real) {}
    TRespostaEnvio Enviar(int Sequencial, const TVenda& Venda) override {
        return Troca(TServico::Autorizacao, [&] { return real_.Enviar(Sequencial, Venda); });
    }
    TRespostaConsulta Consultar(const std::string& Chave) override {
        return Troca(TServico::Consulta, [&] { return real_.Consultar(Chave); });
    }
    void AnexarProtocolo(const TRespostaConsulta& Consulta) override { real_.AnexarProtocolo(Consulta); }
    TRespostaEvento Cancelar(const TPedidoCancelamento& Pedido) override {
        return Troca(TServico::Evento, [&] { return real_.Cancelar(Pedido); });
    }
    TRespostaInutilizacao Inutilizar(const TPedidoInutilizacao& Pedido) override {
        return Troca(TServico::Inutilizacao, [&] { return real_.Inutilizar(Pedido); });
    }

private:
    template <typename F>
    std::invoke_result_t<F> Troca(TServico Servico, F Pedir) {
        gUltimoServico = Servico;
        const bool aqui = gQueda->servico == Servico;
        if (aqui && gQueda->momento == TMomento::AntesDoPedido) Cair();
        auto resposta = Pedir();
        if (aqui && gQueda->momento == TMomento::AposAResposta) Cair();
        return resposta;
    }
    IAutoridadeNFCe& real_;
};

// Runs Ciclo in a child process (EmProcessoFilho) whose authority ends it abruptly at Caso's
// moment, as a power cut would: the wait status.
template <typename FCiclo>
int CicloQueCai(const CasoQueda& Caso, std::unique_ptr<IAutoridadeNFCe>& Autoridade, FCiclo Ciclo) {
    return EmProcessoFilho([&] {
        gQueda = &Caso;
        std::unique_ptr<IAutoridadeNFCe> real = std::move(Autoridade);
        Autoridade = std::make_unique<TAutoridadeQueCai>(*real);
        Ciclo();
    });
}

class QuedaNoCiclo : public CicloComFalhas, public ::testing::WithParamInterface<CasoQueda> {
protected:
    std::set<std::filesystem::path> Conteudo() const {
        std::set<std::filesystem::path> caminhos;
        for (const auto& entrada : std::filesystem::recursive_directory_iterator(program.Path()))
            caminhos.insert(entrada.path());
        return caminhos;
    }
};

bool Temporario(const std::filesystem::path& caminho) {
    return zori::IsAtomicTemporaryName(caminho.filename().string());
}

TEST_P(QuedaNoCiclo, TheNextCycleFinishesTheWorkAndEveryRecordIsKeptOnce) {
    LojaMista();
    const CasoQueda& caso = GetParam();

    const int status = CicloQueCai(caso, form->Autoridade, [&] {
        gUltimoServico = TServico::Autorizacao;
        GanchoDoTrabalho = &CairNoPonto;
        zori::AtomicFileHook = &CairNoPonto;
        Ciclo();
    });
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the point was not reached: " << status;

    // The next start removes what a write cut short left behind, and nothing else.
    const std::set<std::filesystem::path> antes = Conteudo();
    if (caso.ponto == zori::kAtomicFileBeforeRename) {
        ASSERT_EQ(std::count_if(antes.begin(), antes.end(), Temporario), 1) << ::testing::PrintToString(antes);
    }
    form->FormCreate();
    const std::set<std::filesystem::path> depois = Conteudo();
    EXPECT_EQ(std::count_if(depois.begin(), depois.end(), Temporario), 0) << ::testing::PrintToString(depois);
    for (const std::filesystem::path& caminho : antes) {
        if (!Temporario(caminho)) {
            EXPECT_TRUE(depois.count(caminho)) << caminho << " was removed";
        }
    }

    Ciclo();
    ConferirTrabalhoTerminado();
    if (HasFailure()) ADD_FAILURE() << LogDoMes();
}

INSTANTIATE_TEST_SUITE_P(
    Pontos, QuedaNoCiclo,
    ::testing::Values(CasoQueda{"AntesDoEnvio", TServico::Autorizacao, TMomento::AntesDoPedido},
                      CasoQueda{"AposARespostaDoEnvio", TServico::Autorizacao, TMomento::AposAResposta},
                      CasoQueda{"AposOCommitDaAutorizacao", TServico::Autorizacao, TMomento::Ponto, kPontoAposCommit},
                      CasoQueda{"AntesDaConsulta", TServico::Consulta, TMomento::AntesDoPedido},
                      CasoQueda{"AposARespostaDaConsulta", TServico::Consulta, TMomento::AposAResposta},
                      CasoQueda{"AntesDoCancelamento", TServico::Evento, TMomento::AntesDoPedido},
                      CasoQueda{"AposARespostaDoCancelamento", TServico::Evento, TMomento::AposAResposta},
                      CasoQueda{"ComORegistroDoCancelamentoAntesDoCommit", TServico::Evento, TMomento::Ponto,
                                kPontoRegistroAntesDoCommit},
                      CasoQueda{"AposOCommitDoCancelamento", TServico::Evento, TMomento::Ponto, kPontoAposCommit},
                      CasoQueda{"AntesDaInutilizacao", TServico::Inutilizacao, TMomento::AntesDoPedido},
                      CasoQueda{"AposARespostaDaInutilizacao", TServico::Inutilizacao, TMomento::AposAResposta},
                      CasoQueda{"ComORegistroDaInutilizacaoAntesDoCommit", TServico::Inutilizacao, TMomento::Ponto,
                                kPontoRegistroAntesDoCommit},
                      CasoQueda{"AposOCommitDaInutilizacao", TServico::Inutilizacao, TMomento::Ponto, kPontoAposCommit},
                      // Between a file's flush and its rename: the kept send before the
                      // authorisation, and the first file saved after the cancellation's and
                      // the voiding's answers.
                      CasoQueda{"AntesDeRenomearOEnvioGuardado", TServico::Autorizacao, TMomento::Ponto,
                                zori::kAtomicFileBeforeRename},
                      CasoQueda{"AntesDeRenomearUmArquivoDoCancelamento", TServico::Evento, TMomento::Ponto,
                                zori::kAtomicFileBeforeRename},
                      CasoQueda{"AntesDeRenomearUmArquivoDaInutilizacao", TServico::Inutilizacao, TMomento::Ponto,
                                zori::kAtomicFileBeforeRename}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(CicloComFalhas, AVoidingAcceptedRightBeforeAKillIsRecordedWithItsAcceptanceWhichItsFileStillHolds) {
    TimeOutMs = 2500;
    InserirCupomComXml(4, 24, "?");
    static const CasoQueda queda{"AposARespostaDaInutilizacao", TServico::Inutilizacao, TMomento::AposAResposta};
    const int status = CicloQueCai(queda, form->Autoridade, [&] { Ciclo(); });
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the point was not reached: " << status;
    std::string protocolo;
    for (const std::string& linha : autoridade->Situacao())
        if (linha.starts_with("inutilizacao ")) protocolo = linha.substr(linha.rfind(' ') + 1);
    ASSERT_FALSE(protocolo.empty());

    // The next cycle sends no request again: the saved acceptance is the number's voiding.
    Ciclo();

    EXPECT_EQ(Situacao(4), "I/Y/-") << LogDoMes();
    EXPECT_EQ(Pedidos("inutilizacao"), 1);
    const std::string registro = Coluna("SELECT LIST(XML) FROM XML_INUTILIZACAO");
    EXPECT_NE(registro.find("<cStat>102</cStat>"), std::string::npos) << registro;
    EXPECT_NE(registro.find("<nProt>" + protocolo + "</nProt>"), std::string::npos) << registro;
    int arquivos = 0;
    for (const auto& arquivo : std::filesystem::recursive_directory_iterator(program.Path() / "NFCE_INUT")) {
        if (!arquivo.path().filename().string().ends_with("-procInutNFe.xml")) continue;
        ++arquivos;
        const std::string salvo = zori::ReadFileBytes(arquivo.path());
        EXPECT_NE(salvo.find("<cStat>102</cStat>"), std::string::npos) << salvo;
        EXPECT_NE(salvo.find("<nProt>" + protocolo + "</nProt>"), std::string::npos) << salvo;
    }
    EXPECT_EQ(arquivos, 1);
    ConferirPromessa(db, *autoridade, vendas);
}

TEST_F(CicloComFalhas, ADenialWhoseRecordAKillLostIsRecordedOnceTheSendAgainIsAnswered205) {
    InserirCupomComXml(1, 20, "G");
    autoridade->Injetar(zori::test::Falha(TServico::Autorizacao, TTipoFalha::CStatItem, 302));
    static const CasoQueda queda{"ComORegistroDaDenegacaoAntesDoCommit", TServico::Autorizacao, TMomento::Ponto,
                                 kPontoRegistroAntesDoCommit};
    const int status = CicloQueCai(queda, form->Autoridade, [&] {
        gUltimoServico = TServico::Autorizacao;
        GanchoDoTrabalho = &CairNoPonto;
        Ciclo();
    });
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the point was not reached: " << status;
    ASSERT_EQ(Situacao(1), "G/-/-") << LogDoMes();

    // Sent again, the sale is answered 205: the consultation of its key shows the denial.
    Ciclo();

    EXPECT_EQ(Situacao(1), "G/-/302") << LogDoMes();
    EXPECT_EQ(Pedidos("autorizacao"), 2);
    EXPECT_EQ(LinhasDoLog({"está denegada na autoridade (302", "registrada"}), 1) << LogDoMes();
    ConferirPromessa(db, *autoridade, vendas);
}

// ---- Files that cannot be written.

// Every XML file under the folder: none empty, none cut.
void ConferirArquivosInteiros(const std::filesystem::path& pasta) {
    for (const auto& entrada : std::filesystem::recursive_directory_iterator(pasta)) {
        if (!entrada.is_regular_file() || entrada.path().extension() != ".xml") continue;
        const std::string texto = zori::ReadFileBytes(entrada.path());
        EXPECT_FALSE(texto.empty()) << entrada.path();
        EXPECT_TRUE(XmlBemFormado(texto)) << entrada.path();
    }
}

TEST_F(CicloComFalhas, WritesCutByAFileSizeLimitLeaveNoPartialDocumentSendNothingUnkeptAndTheNextCycleFinishes) {
    LojaMista();
    const std::size_t autorizacoesAntes = NotasAutorizadas().size();
    const int pedidosAntes = Pedidos("autorizacao");

    const int status = EmProcessoFilho([&] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limite{2048, 2048};
        setrlimit(RLIMIT_FSIZE, &limite);
        Ciclo();
    });
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    // No document fits under the limit: none was sent, and none remains cut or empty.
    EXPECT_EQ(Pedidos("autorizacao"), pedidosAntes);
    EXPECT_EQ(NotasAutorizadas().size(), autorizacoesAntes);
    ConferirArquivosInteiros(program.Path());

    Ciclo();
    ConferirTrabalhoTerminado();
    ConferirArquivosInteiros(program.Path());
}

TEST_F(CicloComFalhas, AMonthsLogThatCannotBeWrittenStopsNoCouponOfTheCycle) {
    LojaMista();
    // A coupon whose XML holds no document fails, and its failure goes to the log.
    InserirCupom(6, "1", 1, "X");
    DefinirTexto(6, "XMLNFE", "isto não é um documento");
    DefinirTexto(6, "CHAVENFE", "NFe" + zori::test::ChaveNfceDeTeste(OpcoesDoCupom(1)));
    const std::filesystem::path log = form->Log().FileFor(form->Agora());
    std::filesystem::remove(log);
    std::filesystem::create_directory(log);

    testing::internal::CaptureStderr();
    Ciclo();
    const std::string avisos = testing::internal::GetCapturedStderr();

    EXPECT_EQ(Coluna("SELECT LIST(STATUSNFE || '/' || COALESCE(CANCELADO, '-'), ' ') FROM "
                     "(SELECT * FROM NOTASENTRADASESAIDAS ORDER BY SEQUENCIAL)"),
              "E/- E/Y E/Y I/Y I/Y X/-");
    // Told once, on standard error.
    const std::size_t primeira = avisos.find("log");
    ASSERT_NE(primeira, std::string::npos) << avisos;
    EXPECT_EQ(avisos.find("Quiravel:", avisos.find("Quiravel:") + 1), std::string::npos) << avisos;
}

// ---- A failure of this side after the authority answered.

TEST_F(CicloComFalhas, AnAuthorisationWhoseProcessedDocumentCannotBeSavedIsRecordedAndLogged) {
    InserirCupomComXml(1, 21, "G");
    std::unique_ptr<IAutoridadeNFCe> real = std::move(form->Autoridade);
    // A file takes the place of the folder of the processed documents once the start-up check
    // of the folders is past.
    const std::filesystem::path pasta = program.Path() / "NFCE_XML";
    form->Autoridade = std::make_unique<TAutoridadeComEfeito>(*real, [pasta](int) {
        std::filesystem::remove_all(pasta);
        std::ofstream(pasta) << "no folder here";
    });

    Ciclo();

    EXPECT_EQ(Situacao(1), "E/-/-") << LogDoMes();
    ASSERT_EQ(NotasAutorizadas().size(), 1u);
    const std::string protocolo = ColunaDoCupom(1, "PROTOCOLO");
    EXPECT_EQ(protocolo, NotasAutorizadas()[0].protocolo);
    const std::string log = LogDoMes();
    EXPECT_NE(log.find("autorizado (protocolo " + protocolo), std::string::npos) << log;
    ConferirPromessa(db, *autoridade, vendas);
}

// ---- A coupon issued offline that reaches the authority more than a day after its issue,
// where the monitor sends it as the till stored it (outside SP and CE): the authority
// authorises it out of time (150), and the row records the authorisation.

class ContingenciaAtrasada : public LojaFixture {
protected:
    ContingenciaAtrasada() : LojaFixture("PR") {}
};

TEST_F(ContingenciaAtrasada, AnOfflineCouponSentMoreThanADayLateIsRecordedAsAnAuthorisation) {
    InserirCupomComXml(1, 21, "G");
    AdiantarRelogios(std::chrono::hours(26));

    Ciclo();

    EXPECT_EQ(Situacao(1), "E/-/-") << LogDoMes();
    const std::vector<std::string> notas = NotasNaAutoridade();
    ASSERT_EQ(notas.size(), 1u) << LogDoMes();
    std::istringstream campos(notas[0]);
    std::string tipo, chave, protocolo, cStat;
    campos >> tipo >> chave >> protocolo >> cStat;
    EXPECT_EQ(cStat, "150") << notas[0];
    EXPECT_EQ(ColunaDoCupom(1, "CHAVENFE"), "NFe" + chave);
    EXPECT_EQ(ColunaDoCupom(1, "PROTOCOLO"), protocolo);
    EXPECT_NE(ColunaDoCupom(1, "XMLNFE").find("<nProt>" + protocolo + "</nProt>"), std::string::npos);
    ConferirPromessa(db, *autoridade, vendas);
}

// ---- Duplicates: the answer lost, then the resend refused.

TEST_F(CicloComFalhas, ALowerNumberWhoseAnswerWasLostIsRecordedNotRenumbered) {
    InserirCupom(1, "1", 30, "E");
    InserirCupomComXml(2, 20, "G");
    autoridade->Injetar({.servico = TServico::Autorizacao, .tipo = TTipoFalha::Cortar});
    Ciclo();
    ASSERT_EQ(Situacao(2), "G/-/-");
    ASSERT_EQ(NotasAutorizadas().size(), 1u);

    Ciclo();

    EXPECT_EQ(Situacao(2), "E/-/-") << LogDoMes();
    EXPECT_EQ(ColunaDoCupom(2, "NUMERONOTAFISCAL"), "20");
    EXPECT_EQ(NotasAutorizadas().size(), 1u);
    ConferirPromessa(db, *autoridade, vendas);
}

class DuplicidadeNoFuso : public CicloComFalhas {
protected:
    DuplicidadeNoFuso() : fuso("America/Sao_Paulo") {}
    ProcessoNoFuso fuso;
};

TEST_F(DuplicidadeNoFuso, AnAnswerLostAcrossAMonthBoundaryInSPEndsWithOneAuthorisation) {
    const zori::TDateTime antes = zori::TDateTime::Encode(2026, 12, 31, 23, 59);
    const zori::TDateTime depois = zori::TDateTime::Encode(2027, 1, 1, 0, 1);
    autoridade->FixarRelogio("2026-12-31T23:59:00-03:00");
    form->Agora = [antes] { return antes; };
    InserirCupomComXml(1, 21, "G");
    autoridade->Injetar({.servico = TServico::Autorizacao, .tipo = TTipoFalha::Cortar});
    Ciclo();
    ASSERT_EQ(Situacao(1), "G/-/-") << LogDoMes();
    ASSERT_EQ(NotasAutorizadas().size(), 1u);

    autoridade->FixarRelogio("2027-01-01T00:01:00-03:00");
    form->Agora = [depois] { return depois; };
    Ciclo();

    EXPECT_EQ(Situacao(1), "E/-/-") << LogDoMes();
    ASSERT_EQ(NotasAutorizadas().size(), 1u);
    // The key of December, the one the authority authorised.
    EXPECT_NE(ColunaDoCupom(1, "CHAVENFE").find("NFe352612"), std::string::npos) << ColunaDoCupom(1, "CHAVENFE");
    ConferirPromessa(db, *autoridade, vendas);
}

TEST_F(DuplicidadeNoFuso, AVoidingAcceptedOn31DecemberWhoseRecordWasLostIsRecordedInJanuaryWithoutAnotherRequest) {
    const zori::TDateTime antes = zori::TDateTime::Encode(2026, 12, 31, 23, 59);
    const zori::TDateTime depois = zori::TDateTime::Encode(2027, 1, 1, 0, 1);
    autoridade->FixarRelogio("2026-12-31T23:59:00-03:00");
    form->Agora = [antes] { return antes; };
    InserirCupomComXml(4, 24, "?");
    // The voiding is accepted, and the process ends before its record.
    static const CasoQueda queda{"AposARespostaDaInutilizacao", TServico::Inutilizacao, TMomento::AposAResposta};
    const int status = CicloQueCai(queda, form->Autoridade, [&] { Ciclo(); });
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the point was not reached: " << status;
    ASSERT_EQ(NumerosInutilizados(), TInutilizacoesSemResposta{"1/24"});

    // The new year: a request now would carry 2027 in its ID.
    autoridade->FixarRelogio("2027-01-01T00:01:00-03:00");
    form->Agora = [depois] { return depois; };
    Ciclo();

    EXPECT_EQ(Situacao(4), "I/Y/-") << LogDoMes();
    EXPECT_EQ(Pedidos("inutilizacao"), 1) << LogDoMes();
    ConferirPromessa(db, *autoridade, vendas);
    ConferirInutilizacoesGuardadas(db, {program.Path()});
}

}  // namespace
}  // namespace quiravel::test
