// Taking a store live as the README tells it, with its commands run as written (the values a
// technician fills in being the test's): the till's monitor works the live database in
// production from its first start, and goes on working it while homologation runs beside it on
// a copy, so that no sale waits and no cancellation is late; homologation never touches the
// live database and refuses a "copy" that is the live one, as the block that makes its test
// sales does; the query after it lists what homologation reached, the restore undoes it in a
// live database a monitor in homologation once worked, and production's CSC is put back where
// homologation's reached it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/database/Database.h"
#include "platform/database/DatabaseFile.h"
#include "tests/app/LojaFixture.h"
#include "tests/support/BlocoDoReadme.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Umask.h"

namespace quiravel::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::string_view kBlocoDoVeldrix =
    "# Veldrix.ini of the till: the store's live database, in production (as root)";
constexpr std::string_view kBlocoDoCaixa = "# /ConfCaixa.ini: the till number (as root)";
constexpr std::string_view kBlocoDaLoja =
    "# the live database's rows for this till: state, certificate, back ends and production CSC";
constexpr std::string_view kBlocoDaCopia = "# the store's database copied for homologation";
constexpr std::string_view kBlocoDosTestes = "# the copy's CSC and test sales";
constexpr std::string_view kBlocoDaHomologacao =
    "# homologation, beside the store: a cycle on the copy, from a folder of its own";
constexpr std::string_view kBlocoDaConsulta = "# what homologation reached in a database";
constexpr std::string_view kBlocoDaRestauracao =
    "# the rows homologation reached in the live database, restored from the backup";
constexpr std::string_view kBlocoDaLimpeza = "# homologation's copy, folder and backup removed";
constexpr std::string_view kBlocoDoCscDeProducao =
    "# the live database's production CSC, where homologation's reached it";
constexpr std::string_view kBlocoDaTabela = "# a services table in place of the built-in one (as root)";

// Each environment's CSC, as each authority knows it.
constexpr const char* kCscProducao = "FEDCBA9876543210FEDCBA9876543210";
constexpr const char* kCscHomologacao = "0123456789ABCDEF0123456789ABCDEF";

// The columns the monitor writes in a coupon row, which the restore puts back.
const std::vector<std::string> kColunasDoMonitor = {
    "XMLNFE",           "STATUSNFE", "CANCELADO",   "CHAVENFE", "PROTOCOLO", "RECIBO",
    "NUMERONOTAFISCAL", "DATA",      "DATAEMISSAO", "CSTAT",    "MOTIVO"};

// A database on the test server that the test did not create itself, dropped at the end.
class TBancoDoServidor {
public:
    TBancoDoServidor(const TestDatabase& modelo, const std::string& nome)
        : caminho_((fs::path(modelo.Server().dataDir) / (nome + "-" + fs::path(modelo.Path()).filename().string()))
                       .string()) {
        conexao_.Params = modelo.ConnectionParams();
        for (std::string& parametro : conexao_.Params)
            if (parametro.starts_with("Database=")) parametro = "Database=" + caminho_;
    }
    ~TBancoDoServidor() {
        try {
            zori::db::DropDatabase(conexao_);
        } catch (...) {
        }
    }
    const std::string& Caminho() const { return caminho_; }
    const std::vector<std::string>& Parametros() const { return conexao_.Params; }

private:
    std::string caminho_;
    zori::db::TFDConnection conexao_;
};

// The CSC of every till's row of a database: "1:000001/0123...", in till order.
std::string CscsDosCaixas(const std::vector<std::string>& parametros) {
    TestConnection conexao(parametros);
    zori::db::TFDQuery consulta(conexao.connection, conexao.read, conexao.read);
    consulta.SQL =
        "SELECT CAIXA || ':' || COALESCE(NFCEIDTOKEN, '-') || '/' || COALESCE(NFCETOKEN, '-') FROM MSAUT "
        "ORDER BY CAIXA";
    std::string cscs;
    for (consulta.Open(); !consulta.Eof(); consulta.Next())
        cscs += (cscs.empty() ? "" : " ") + consulta.Fields(0).AsString();
    return cscs;
}

// "STATUSNFE/CANCELADO/CSTAT" of every model-65 row of a database, in key order.
std::string Situacoes(const std::vector<std::string>& parametros) {
    TestConnection conexao(parametros);
    zori::db::TFDQuery consulta(conexao.connection, conexao.read, conexao.read);
    consulta.SQL =
        "SELECT SEQUENCIAL, COALESCE(STATUSNFE, '-') || '/' || COALESCE(CANCELADO, '-') || '/' || "
        "COALESCE(CAST(CSTAT AS VARCHAR(10)), '-') FROM NOTASENTRADASESAIDAS WHERE MODELONOTAFISCAL = '65' "
        "ORDER BY SEQUENCIAL";
    std::string situacoes;
    for (consulta.Open(); !consulta.Eof(); consulta.Next())
        situacoes +=
            (situacoes.empty() ? "" : " ") + consulta.Fields(0).AsString() + ":" + consulta.Fields(1).AsString();
    return situacoes;
}

// The columns the monitor writes, of one row ("<null>" for NULL).
std::map<std::string, std::string> ColunasDoMonitor(const std::vector<std::string>& parametros, int sequencial) {
    TestConnection conexao(parametros);
    zori::db::TFDQuery consulta(conexao.connection, conexao.read, conexao.read);
    std::string sql = "SELECT ";
    for (const std::string& coluna : kColunasDoMonitor) sql += (sql == "SELECT " ? "" : ", ") + coluna;
    consulta.SQL = sql + " FROM NOTASENTRADASESAIDAS WHERE SEQUENCIAL = :SEQUENCIAL";
    consulta.ParamByName("SEQUENCIAL").SetInteger(sequencial);
    consulta.Open();
    std::map<std::string, std::string> colunas;
    for (const std::string& coluna : kColunasDoMonitor) {
        const zori::db::TField& campo = consulta.FieldByName(coluna);
        colunas[coluna] = campo.IsNull() ? "<null>" : campo.AsString();
    }
    return colunas;
}

// The services table of two authorities: production's sections pointing at one, homologation's
// (their names end in "_H") at the other.
std::string TabelaDeDoisAmbientes(const zori::test::TAutoridadeLocal& producao,
                                  const zori::test::TAutoridadeLocal& homologacao) {
    TempFolder pasta;
    producao.EscreverTabelaServicos(pasta.Path() / "producao.ini");
    homologacao.EscreverTabelaServicos(pasta.Path() / "homologacao.ini");
    const auto secoes = [](const fs::path& arquivo, bool deHomologacao) {
        std::ifstream entrada(arquivo);
        std::string texto, linha;
        bool dentro = false;
        while (std::getline(entrada, linha)) {
            if (linha.starts_with("["))
                dentro = linha.find("_H]") != std::string::npos ? deHomologacao : !deHomologacao;
            if (dentro) texto += linha + "\n";
        }
        return texto;
    };
    return secoes(pasta.Path() / "producao.ini", false) + secoes(pasta.Path() / "homologacao.ini", true);
}

class ImplantacaoDaLoja : public LojaFixture {
protected:
    // A sale of this store as a till set for production keeps it (tpAmb 1); OpcoesDoCupom
    // gives one of a till set for homologation (tpAmb 2), such as a test sale.
    zori::test::TOpcoesNfce VendaReal(int numero, int serie = 1) const {
        zori::test::TOpcoesNfce opcoes = OpcoesDoCupom(numero);
        opcoes.Ambiente = 1;
        opcoes.Serie = serie;
        return opcoes;
    }
    std::string NoServidor(const std::string& caminho) const {
        return db.Server().host + "/" + db.Server().port + ":" + caminho;
    }
    // The values every block that reaches the server takes.
    std::map<std::string, std::string> Credenciais() const {
        return {{"ISC_USER", db.Server().user}, {"ISC_PASSWORD", db.Server().password}};
    }
    TResultadoPrograma Bloco(std::string_view primeiraLinha, std::map<std::string, std::string> valores) {
        for (const auto& [nome, valor] : Credenciais())
            if (BlocoDoReadme(primeiraLinha).find(nome + "=") != std::string::npos) valores[nome] = valor;
        return ExecutarBloco(ComValores(BlocoDoReadme(primeiraLinha), valores), trabalho.Path().string());
    }
    // What the README's query lists in a database: "NOTA 1", "CANCELAMENTO 3", ...
    std::set<std::string> OQueAHomologacaoAlcancou(const std::string& caminho) {
        const TResultadoPrograma consulta = Bloco(kBlocoDaConsulta, {{"BANCO", NoServidor(caminho)}});
        EXPECT_EQ(consulta.codigo, 0) << consulta.saida << consulta.erros;
        std::set<std::string> listado;
        std::istringstream linhas(consulta.saida);
        for (std::string onde, sequencial, resto; linhas >> onde;) {
            std::getline(linhas, resto);
            if (onde != "NOTA" && onde != "CANCELAMENTO" && onde != "INUTILIZACAO") continue;
            std::istringstream(resto) >> sequencial;
            listado.insert(onde + " " + sequencial);
        }
        return listado;
    }
    fs::path Backup() const { return trabalho.Path() / "loja-antes-da-homologacao.fbk"; }
    TResultadoPrograma Copiar(const TBancoDoServidor& copia) {
        return Bloco(kBlocoDaCopia, {{"LOJA", NoServidor(db.Path())}, {"COPIA", NoServidor(copia.Caminho())}});
    }

    TempFolder trabalho;
};

TEST_F(ImplantacaoDaLoja, TheLiveStoreIsWorkedFromTheFirstStartAndWhileHomologationRunsBesideIt) {
    // The authority in production beside the fixture's homologation, each with its own CSC.
    zori::test::TOpcoesAutoridade opcoes;
    opcoes.uf = "SP";
    opcoes.ambiente = 1;
    opcoes.argumentos = {"--csc", std::string("1:") + kCscProducao, "--cadastro", "11222333000181"};
    const zori::test::TAutoridadeLocal producao(opcoes);
    // The technician's table, installed beside the program as the README's step says.
    std::ofstream(trabalho.Path() / "tabela.ini") << TabelaDeDoisAmbientes(producao, *autoridade);
    const TResultadoPrograma tabela = Bloco(kBlocoDaTabela, {{"TABELA", (trabalho.Path() / "tabela.ini").string()},
                                                             {"PASTA", program.Path().string()}});
    ASSERT_EQ(tabela.codigo, 0) << tabela.saida << tabela.erros;
    EXPECT_EQ(ModeOf((program.Path() / "ZORiNFeServicos.ini").c_str()) & 07777, 0644);
    // The program folder as the package lays it out: the schemas and the headless cycle.
    fs::create_directory_symlink(program.Path() / "Schemas", program.Path() / "XSD404");
    fs::create_symlink(QUIRAVEL_CYCLE_PROGRAM, program.Path() / "quiravel-cycle");
    // A store the monitor never worked: none of its settings in, its real sales pending.
    db.Execute("UPDATE PADRAO SET ESTADO = NULL, CERTIFICADOA1 = NULL, SENHACERTIFICADO = NULL;\nDELETE FROM MSAUT;\n");
    fs::remove(root.Path() / "ConfCaixa.ini");
    InserirCupomComXml(1, "G", VendaReal(401));
    InserirCupomComXml(2, "C", VendaReal(402));
    InserirCupomComXml(3, "G", VendaReal(403));
    // Another till of the store, with production's CSC.
    db.Execute(std::string("INSERT INTO MSAUT (CAIXA, NFCEIDTOKEN, NFCETOKEN) VALUES (2, '000001', '") + kCscProducao +
               "');\n");

    // Steps 2 to 6, as root.
    for (const auto& [bloco, valores] : std::vector<std::pair<std::string_view, std::map<std::string, std::string>>>{
             {kBlocoDoVeldrix,
              {{"SERVIDOR", db.Server().host}, {"CAMINHO", db.Path()}, {"PASTA", program.Path().string()}}},
             {kBlocoDoCaixa, {{"CAIXA", "1"}, {"RAIZ", root.Path().string()}}},
             {kBlocoDaLoja,
              {{"LOJA", NoServidor(db.Path())},
               {"CAIXA", "1"},
               {"ESTADO", "SP"},
               {"PFX", autoridade->ArquivoPfx().string()},
               {"SENHA", autoridade->Certificado().senha},
               {"IDCSC", "000001"},
               {"CSC", kCscProducao}}},
         }) {
        const TResultadoPrograma passo = Bloco(bloco, valores);
        ASSERT_EQ(passo.codigo, 0) << bloco << "\n" << passo.saida << passo.erros;
    }

    // Step 10: the monitor starts on the live database.
    Ciclo();
    ASSERT_EQ(Situacoes(db.ConnectionParams()), "1:E/-/- 2:E/Y/- 3:E/-/-") << LogDoMes();
    EXPECT_EQ(view.LblAmbiente, "Ambiente: Produção");

    // Step 11, homologation beside it. The copy, and the backup for its owner alone.
    TBancoDoServidor copia(db, "copia");
    {
        const Umask umask(022);
        const TResultadoPrograma copiar = Copiar(copia);
        ASSERT_EQ(copiar.codigo, 0) << copiar.saida << copiar.erros;
    }
    EXPECT_EQ(ModeOf(Backup().c_str()) & 077, 0) << std::oct << ModeOf(Backup().c_str());
    // Meanwhile, at the till: a cancellation of the last sale and a new sale.
    DefinirTexto(3, "STATUSNFE", "*");
    InserirCupomComXml(4, "G", VendaReal(404));
    const TResultadoPrograma testes = Bloco(kBlocoDosTestes, {{"LOJA", NoServidor(db.Path())},
                                                              {"COPIA", NoServidor(copia.Caminho())},
                                                              {"CAIXA", "1"},
                                                              {"IDCSC", "000001"},
                                                              {"CSC", kCscHomologacao}});
    ASSERT_EQ(testes.codigo, 0) << testes.saida << testes.erros;
    // Only the till that homologation works has homologation's CSC.
    EXPECT_EQ(CscsDosCaixas(copia.Parametros()),
              std::string("1:000001/") + kCscHomologacao + " 2:000001/" + kCscProducao);
    // The monitor's next cycle, five minutes on, while homologation has only begun.
    std::chrono::seconds depois{0};
    form->Agora = [&depois] { return zori::TDateTime::Now().AddSeconds(depois.count()); };
    depois += 5min;
    producao.AvancarRelogio(5min);
    Ciclo();
    const fs::path homologacao = trabalho.Path() / "quiravel-homologacao";
    const TResultadoPrograma ciclo = Bloco(kBlocoDaHomologacao, {{"LOJA", NoServidor(db.Path())},
                                                                 {"SERVIDOR", db.Server().host},
                                                                 {"CAMINHO", copia.Caminho()},
                                                                 {"PROGRAMA", program.Path().string()},
                                                                 {"HOMOLOGACAO", homologacao.string()},
                                                                 {"RAIZ", root.Path().string()}});
    ASSERT_EQ(ciclo.codigo, 0) << ciclo.saida << ciclo.erros;
    EXPECT_NE(ciclo.saida.find("Ambiente: Homologação"), std::string::npos) << ciclo.saida;
    // The three newest sales of the copy, sent in homologation, the newest also cancelled.
    EXPECT_EQ(Situacoes(copia.Parametros()), "1:E/-/- 2:E/-/- 3:E/Y/-") << ciclo.saida;

    // None unworked, none late: the live store as production left it, both cancellations in
    // time (135) however long homologation goes on.
    EXPECT_EQ(Situacoes(db.ConnectionParams()), "1:E/-/- 2:E/Y/- 3:E/Y/- 4:E/-/-") << LogDoMes();
    EXPECT_EQ(Contingencia(), "N");
    std::vector<std::string> eventos;
    for (const std::string& linha : producao.Situacao())
        if (linha.starts_with("evento ")) eventos.push_back(linha.substr(linha.rfind(' ') + 1));
    EXPECT_EQ(eventos, (std::vector<std::string>{"135", "135"})) << ::testing::PrintToString(producao.Situacao());
    // Step 12: homologation reached the copy alone.
    EXPECT_EQ(OQueAHomologacaoAlcancou(db.Path()), std::set<std::string>{});
    const std::set<std::string> naCopia = OQueAHomologacaoAlcancou(copia.Caminho());
    EXPECT_EQ(naCopia.size(), 4u);
    for (const char* nota : {"NOTA 1", "NOTA 2", "NOTA 3"}) EXPECT_TRUE(naCopia.count(nota)) << nota;

    const TResultadoPrograma limpeza =
        Bloco(kBlocoDaLimpeza, {{"COPIA", NoServidor(copia.Caminho())}, {"HOMOLOGACAO", homologacao.string()}});
    EXPECT_EQ(limpeza.codigo, 0) << limpeza.saida << limpeza.erros;
    EXPECT_FALSE(fs::exists(homologacao));
    EXPECT_FALSE(fs::exists(Backup()));
}

// The blocks of homologation, its test sales and its cycle, change and work nothing when their
// "copy" is the live database, however the technician named it: the server says which file
// each opens. The live store's rows and its tills' CSCs stay as they were.
TEST_F(ImplantacaoDaLoja, HomologationRefusesACopyThatIsTheLiveDatabase) {
    InserirCupomComXml(1, "G", OpcoesDoCupom(501));
    InserirCupomComXml(2, "E", VendaReal(502));
    InserirCupomComXml(3, "*", VendaReal(503));
    db.Execute(
        "UPDATE NOTASENTRADASESAIDAS SET PROTOCOLO = '135260000000502', CSTAT = 100 WHERE SEQUENCIAL = 2;\n"
        "UPDATE NOTASENTRADASESAIDAS SET PROTOCOLO = '135260000000503', CSTAT = 100 WHERE SEQUENCIAL = 3;\n");
    const auto retrato = [this] {
        std::map<int, std::map<std::string, std::string>> linhas;
        for (int sequencial = 1; sequencial <= 3; ++sequencial)
            linhas[sequencial] = ColunasDoMonitor(db.ConnectionParams(), sequencial);
        return std::make_pair(linhas, CscsDosCaixas(db.ConnectionParams()));
    };
    const auto antes = retrato();
    fs::create_symlink(QUIRAVEL_CYCLE_PROGRAM, program.Path() / "quiravel-cycle");
    const fs::path homologacao = trabalho.Path() / "quiravel-homologacao";
    for (const std::string& servidor : {db.Server().host, std::string("localhost")}) {
        SCOPED_TRACE(servidor);
        const TResultadoPrograma testes = Bloco(kBlocoDosTestes, {{"LOJA", NoServidor(db.Path())},
                                                                  {"COPIA", servidor + ":" + db.Path()},
                                                                  {"CAIXA", "1"},
                                                                  {"IDCSC", "000009"},
                                                                  {"CSC", kCscHomologacao}});
        EXPECT_NE(testes.codigo, 0) << testes.saida;
        EXPECT_NE(testes.erros.find("nada foi alterado"), std::string::npos) << testes.erros;
        EXPECT_EQ(retrato(), antes);
        const TResultadoPrograma ciclo = Bloco(kBlocoDaHomologacao, {{"LOJA", NoServidor(db.Path())},
                                                                     {"SERVIDOR", servidor},
                                                                     {"CAMINHO", db.Path()},
                                                                     {"PROGRAMA", program.Path().string()},
                                                                     {"HOMOLOGACAO", homologacao.string()},
                                                                     {"RAIZ", root.Path().string()}});
        EXPECT_NE(ciclo.codigo, 0) << ciclo.saida;
        EXPECT_NE(ciclo.erros.find("nada foi trabalhado"), std::string::npos) << ciclo.erros;
        EXPECT_FALSE(fs::exists(homologacao));
    }
    EXPECT_EQ(retrato(), antes);
    EXPECT_TRUE(autoridade->Pedidos().empty());
}

// After homologation's CSC reached the live database: production's is put back in the rows that
// hold homologation's, and the sales refused for it (464) are worked again; another till's code and
// other refusals stay.
TEST_F(ImplantacaoDaLoja, ProductionsCscIsPutBackWhereHomologationsReachedTheLiveDatabase) {
    db.Execute(std::string("UPDATE MSAUT SET NFCEIDTOKEN = '000009', NFCETOKEN = '") + kCscHomologacao +
               "';\n"
               "INSERT INTO MSAUT (CAIXA, NFCEIDTOKEN, NFCETOKEN) VALUES (2, '000009', '" +
               kCscHomologacao +
               "');\n"
               "INSERT INTO MSAUT (CAIXA, NFCEIDTOKEN, NFCETOKEN) VALUES (3, '000002', 'OUTRO');\n");
    InserirCupomComXml(1, "G", VendaReal(601));
    InserirCupomComXml(2, "C", VendaReal(602));
    InserirCupomComXml(3, "G", VendaReal(603));
    InserirCupomComXml(4, "E", VendaReal(604));
    db.Execute(
        "UPDATE NOTASENTRADASESAIDAS SET CSTAT = 464, MOTIVO = 'Rejeicao: Codigo de Hash no QR-Code difere' "
        "WHERE SEQUENCIAL IN (1, 2);\n"
        "UPDATE NOTASENTRADASESAIDAS SET CSTAT = 539, MOTIVO = 'Rejeicao: Duplicidade' WHERE SEQUENCIAL = 3;\n"
        "UPDATE NOTASENTRADASESAIDAS SET CSTAT = 100 WHERE SEQUENCIAL = 4;\n");

    const TResultadoPrograma bloco = Bloco(kBlocoDoCscDeProducao, {{"LOJA", NoServidor(db.Path())},
                                                                   {"CSC_HOMOLOGACAO", kCscHomologacao},
                                                                   {"IDCSC", "000001"},
                                                                   {"CSC", kCscProducao}});

    ASSERT_EQ(bloco.codigo, 0) << bloco.saida << bloco.erros;
    EXPECT_EQ(CscsDosCaixas(db.ConnectionParams()),
              std::string("1:000001/") + kCscProducao + " 2:000001/" + kCscProducao + " 3:000002/OUTRO");
    EXPECT_EQ(Situacoes(db.ConnectionParams()), "1:G/-/- 2:C/-/- 3:G/-/539 4:E/-/100");
}

// The fault the README's rules keep away: a monitor in homologation on the live database,
// beside a till that was set for homologation too. The query lists every row and record it
// reached, and neither a sale production authorised (today or before), nor a real sale it
// could not send or settle, nor another till's sale it left alone; the restore puts every column the
// monitor writes back as the backup holds it, deletes the records, and names a row the backup
// does not hold.
TEST_F(ImplantacaoDaLoja, TheQueryListsWhatHomologationReachedInTheLiveDatabaseAndTheRestoreUndoesIt) {
    InserirCupomComXml(1, "G", OpcoesDoCupom(311));
    InserirCupomComXml(2, "C", OpcoesDoCupom(312));
    InserirCupomComXml(3, "?", OpcoesDoCupom(313));  // never reached the authority: voided
    InserirCupomComXml(4, "E", VendaReal(250));
    db.Execute(
        "UPDATE NOTASENTRADASESAIDAS SET DATAEMISSAO = DATE '2025-03-01', PROTOCOLO = '135250000000001' "
        "WHERE SEQUENCIAL = 4;\n");
    InserirCupomComXml(5, "G", VendaReal(315));     // a real sale: not sent in homologation
    InserirCupomComXml(6, "G", VendaReal(400, 2));  // another till's, of today
    // A real sale whose key never left the till, to settle: its document is of production, so
    // the monitor in homologation leaves it alone, its number unvoided.
    InserirCupomComXml(7, "X", VendaReal(317));
    DefinirTexto(7, "CHAVENFE", "NFe" + std::string(44, '0'));
    InserirCupomComXml(8, "E", VendaReal(318));  // authorised in production today
    db.Execute("UPDATE NOTASENTRADASESAIDAS SET PROTOCOLO = '135260000000002', CSTAT = 100 WHERE SEQUENCIAL = 8;\n");
    TBancoDoServidor copia(db, "copia");
    const TResultadoPrograma copiar = Copiar(copia);
    ASSERT_EQ(copiar.codigo, 0) << copiar.saida << copiar.erros;
    std::map<int, std::map<std::string, std::string>> antes;
    for (int sequencial = 1; sequencial <= 8; ++sequencial)
        antes[sequencial] = ColunasDoMonitor(db.ConnectionParams(), sequencial);
    InserirCupomComXml(9, "G", OpcoesDoCupom(319));  // after the backup

    Ciclo();

    ASSERT_EQ(Situacoes(db.ConnectionParams()),
              "1:E/-/- 2:E/Y/- 3:I/Y/- 4:E/-/- 5:G/-/- 6:G/-/- 7:X/-/- 8:E/-/100 9:E/-/-")
        << LogDoMes();
    std::set<std::string> registros;
    for (const char* tabela : {"XML_CANCELAMENTO", "XML_INUTILIZACAO"}) {
        TestConnection conexao(db);
        zori::db::TFDQuery consulta(conexao.connection, conexao.read, conexao.read);
        consulta.SQL = std::string("SELECT SEQUENCIAL FROM ") + tabela;  // a name of the test's own
        for (consulta.Open(); !consulta.Eof(); consulta.Next())
            registros.insert(
                std::string(tabela == std::string("XML_CANCELAMENTO") ? "CANCELAMENTO " : "INUTILIZACAO ") +
                consulta.Fields(0).AsString());
    }
    ASSERT_EQ(registros.size(), 2u);
    std::set<std::string> esperado{"NOTA 1", "NOTA 2", "NOTA 3", "NOTA 9"};
    esperado.insert(registros.begin(), registros.end());
    EXPECT_EQ(OQueAHomologacaoAlcancou(db.Path()), esperado);

    TBancoDoServidor anterior(db, "antes");
    const TResultadoPrograma restauracao =
        Bloco(kBlocoDaRestauracao, {{"LOJA", NoServidor(db.Path())}, {"ANTES", NoServidor(anterior.Caminho())}});

    ASSERT_EQ(restauracao.codigo, 0) << restauracao.saida << restauracao.erros;
    for (int sequencial = 1; sequencial <= 8; ++sequencial)
        EXPECT_EQ(ColunasDoMonitor(db.ConnectionParams(), sequencial), antes[sequencial]) << "row " << sequencial;
    EXPECT_NE(restauracao.saida.find("SEM_COPIA"), std::string::npos) << restauracao.saida;
    std::istringstream saida(restauracao.saida.substr(restauracao.saida.find("SEM_COPIA")));
    std::string cabecalho, traco, semCopia;
    saida >> cabecalho >> traco >> semCopia;
    EXPECT_EQ(semCopia, "9") << restauracao.saida;
    // What is left are the rows whose document the till itself wrote for homologation.
    EXPECT_EQ(OQueAHomologacaoAlcancou(db.Path()), (std::set<std::string>{"NOTA 1", "NOTA 2", "NOTA 3", "NOTA 9"}));
}

}  // namespace
}  // namespace quiravel::test
