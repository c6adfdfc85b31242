// Taking a store live as the README tells it, with its commands run as written (the values a
// technician fills in being the test's): the till's monitor works the live database in
// production from its first start, and goes on working it while homologation runs beside it on
// a copy, so that no sale waits and no cancellation is late; homologation never touches the
// live database: every block that writes into, works or drops a database other than the live
// one refuses any other name of the live file; homologation completes however often its blocks
// are run, on one copy or on a second; the query after it lists what homologation reached, the
// restore undoes it in a live database a monitor in homologation once worked, a test the till
// wrote for homologation is marked so that production leaves it, and production's CSC is put
// back where homologation's reached it. The blocks that reach the database server stop at their
// first error and take the password from the terminal, which asked it: pasted into a terminal,
// they keep it out of the shell's history.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/FileReading.h"
#include "platform/database/Database.h"
#include "platform/database/DatabaseFile.h"
#include "tests/app/LojaFixture.h"
#include "tests/support/BlocoDoReadme.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TerminalDoTecnico.h"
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
constexpr std::string_view kBlocoDaLimpeza = "# homologation's copies, folders and backup removed";
constexpr std::string_view kBlocoDosTestesMarcados =
    "# the homologation tests of the live database, marked so that production leaves them";
constexpr std::string_view kBlocoDaSenha =
    "# the database user of steps 6, 11 and 12 and its password, asked in this terminal";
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

// The connection parameters of `modelo` with another server name and database file.
std::vector<std::string> ComNome(std::vector<std::string> modelo, const std::string& servidor,
                                 const std::string& caminho) {
    for (std::string& parametro : modelo) {
        if (parametro.starts_with("Database=")) parametro = "Database=" + caminho;
        if (parametro.starts_with("Server=")) parametro = "Server=" + servidor;
    }
    return modelo;
}

// A database on the test server that the test did not create itself, dropped at the end.
class TBancoDoServidor {
public:
    TBancoDoServidor(const TestDatabase& modelo, const std::string& nome)
        : caminho_((fs::path(modelo.Server().dataDir) / (nome + "-" + fs::path(modelo.Path()).filename().string()))
                       .string()) {
        conexao_.Params = ComNome(modelo.ConnectionParams(), modelo.Server().host, caminho_);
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

// Another name of the live database's file, made by the test beside it on the server (a hard
// link, a folder reached through a symbolic link, a bind mount). Only the name is taken away at
// the end: dropping the database by it would drop the store.
class TOutroNome {
public:
    TOutroNome(std::string caminho, std::function<void()> desfazer)
        : caminho_(std::move(caminho)), desfazer_(std::move(desfazer)) {}
    ~TOutroNome() { desfazer_(); }
    TOutroNome(const TOutroNome&) = delete;
    TOutroNome& operator=(const TOutroNome&) = delete;
    const std::string& Caminho() const { return caminho_; }

private:
    std::string caminho_;
    std::function<void()> desfazer_;
};

// The live file under a second name in its own folder.
std::unique_ptr<TOutroNome> VinculoFisico(const TestDatabase& loja) {
    const fs::path vinculo = fs::path(loja.Path()).replace_extension(".vinculo.fdb");
    fs::create_hard_link(loja.Path(), vinculo);
    return std::make_unique<TOutroNome>(vinculo.string(), [vinculo] {
        std::error_code ignorado;
        fs::remove(vinculo, ignorado);
    });
}

// The live file through a symbolic link to its folder, made inside that folder, where the
// server may look.
std::unique_ptr<TOutroNome> PastaPorLinkSimbolico(const TestDatabase& loja) {
    const fs::path arquivo(loja.Path());
    const fs::path link = fs::path(arquivo).replace_extension(".outra-pasta");
    fs::create_directory_symlink(arquivo.parent_path(), link);
    return std::make_unique<TOutroNome>((link / arquivo.filename()).string(), [link] {
        std::error_code ignorado;
        fs::remove(link, ignorado);
    });
}

// The live file through its folder mounted a second time (a bind mount) on an empty folder
// that the server may reach; nothing, with the system's reason in `falha`, where this process
// may not mount. The mount is taken away lazily, so that nothing that removes folders ever
// reaches the store's files through it.
std::unique_ptr<TOutroNome> PastaMontadaOutraVez(const TestDatabase& loja, std::string& falha) {
    std::string modelo = (fs::temp_directory_path() / "quiravel-montagem-XXXXXX").string();
    if (mkdtemp(modelo.data()) == nullptr) {
        falha = std::string("mkdtemp: ") + std::strerror(errno);
        return nullptr;
    }
    const fs::path ponto(modelo);
    fs::permissions(ponto, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const fs::path arquivo(loja.Path());
    if (::mount(arquivo.parent_path().c_str(), ponto.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        falha = "mount --bind " + arquivo.parent_path().string() + ": " + std::strerror(errno);
        ::rmdir(ponto.c_str());
        return nullptr;
    }
    return std::make_unique<TOutroNome>((ponto / arquivo.filename()).string(), [ponto] {
        ::umount2(ponto.c_str(), MNT_DETACH);
        ::rmdir(ponto.c_str());
    });
}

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

// The same, with the document by a digest of its text, so that a difference reads in a line.
std::map<std::string, std::string> ColunasResumidas(const std::vector<std::string>& parametros, int sequencial) {
    std::map<std::string, std::string> colunas = ColunasDoMonitor(parametros, sequencial);
    colunas["XMLNFE"] = std::to_string(std::hash<std::string>{}(colunas["XMLNFE"]));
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
    std::string NoServidor(const std::string& caminho) const {
        return db.Server().host + "/" + db.Server().port + ":" + caminho;
    }
    // What the terminal holds once the README's block of the password was answered: the
    // database user and its password, which every block that reaches the server reads there.
    std::map<std::string, std::string> Credenciais() const {
        return {{"ISC_USER", db.Server().user}, {"ISC_PASSWORD", db.Server().password}};
    }
    // Runs a README block with the test's values, in a shell that holds the credentials;
    // `comoNoTerminal`, as a technician types it in a terminal, where a command that fails
    // does not stop what is typed after it.
    TResultadoPrograma Bloco(std::string_view primeiraLinha, const std::map<std::string, std::string>& valores,
                             bool comoNoTerminal = false) {
        const std::string bloco = ComValores(BlocoDoReadme(primeiraLinha), valores);
        return ExecutarBloco(comoNoTerminal ? "set +eu +o pipefail\n" + bloco : bloco, trabalho.Path().string(),
                             std::nullopt, Credenciais());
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
    fs::path Homologacao() const { return trabalho.Path() / "quiravel-homologacao"; }
    fs::path Backup() const { return Homologacao() / "loja-antes-da-homologacao.fbk"; }
    TResultadoPrograma Copiar(const TBancoDoServidor& copia) {
        return Bloco(kBlocoDaCopia, {{"LOJA", NoServidor(db.Path())},
                                     {"COPIA", NoServidor(copia.Caminho())},
                                     {"HOMOLOGACAO", Homologacao().string()}});
    }
    // The copies' folders the copy block made, each with the copy's name it holds.
    std::map<fs::path, std::string> PastasDasCopias() const {
        std::map<fs::path, std::string> pastas;
        if (!fs::exists(Homologacao())) return pastas;
        for (const fs::directory_entry& entrada : fs::directory_iterator(Homologacao()))
            if (entrada.is_directory()) {
                std::ifstream nome(entrada.path() / "COPIA");
                std::getline(nome, pastas[entrada.path()]);
            }
        return pastas;
    }
    TResultadoPrograma Limpar() {
        return Bloco(kBlocoDaLimpeza, {{"LOJA", NoServidor(db.Path())}, {"HOMOLOGACAO", Homologacao().string()}});
    }
    // The program folder as the package lays it out: the schemas and the headless cycle.
    void ComoOPacote() {
        fs::create_directory_symlink(program.Path() / "Schemas", program.Path() / "XSD404");
        fs::create_symlink(QUIRAVEL_CYCLE_PROGRAM, program.Path() / "quiravel-cycle");
    }
    TResultadoPrograma VendasDeTeste(const std::string& copia) {
        return Bloco(kBlocoDosTestes, {{"LOJA", NoServidor(db.Path())},
                                       {"COPIA", NoServidor(copia)},
                                       {"CAIXA", "1"},
                                       {"IDCSC", "000001"},
                                       {"CSC", kCscHomologacao}});
    }
    TResultadoPrograma Homologar(const std::string& copia) {
        return Bloco(kBlocoDaHomologacao, {{"LOJA", NoServidor(db.Path())},
                                           {"SERVIDOR", db.Server().host},
                                           {"CAMINHO", copia},
                                           {"PROGRAMA", program.Path().string()},
                                           {"HOMOLOGACAO", Homologacao().string()},
                                           {"RAIZ", root.Path().string()}});
    }

    // A block that writes into, works or drops a database it must tell from the live one, with
    // the values that name that database, and the words of its refusal.
    struct TBlocoGuardado {
        std::string_view primeiraLinha;
        std::map<std::string, std::string> valores;
        std::string recusa;
    };
    // Every such block, given `servidor` and `caminho` as that database (the restore, `antes`
    // when given).
    std::vector<TBlocoGuardado> BlocosGuardados(const std::string& servidor, const std::string& caminho,
                                                const std::string& antes = {}) const {
        const std::string nome = servidor + ":" + caminho;
        const std::string loja = NoServidor(db.Path());
        return {
            {kBlocoDosTestes,
             {{"LOJA", loja}, {"COPIA", nome}, {"CAIXA", "1"}, {"IDCSC", "000009"}, {"CSC", kCscHomologacao}},
             "nada foi alterado"},
            {kBlocoDaHomologacao,
             {{"LOJA", loja},
              {"SERVIDOR", servidor},
              {"CAMINHO", caminho},
              {"PROGRAMA", program.Path().string()},
              {"HOMOLOGACAO", Homologacao().string()},
              {"RAIZ", root.Path().string()}},
             "nada foi trabalhado"},
            {kBlocoDaRestauracao,
             {{"LOJA", loja},
              {"ANTES", antes.empty() ? nome : NoServidor(antes)},
              {"HOMOLOGACAO", Homologacao().string()}},
             "nada foi alterado"},
            {kBlocoDaLimpeza, {{"LOJA", loja}, {"HOMOLOGACAO", Homologacao().string()}}, "nada foi removido"},
        };
    }
    // What the live store holds of what the blocks could change: the columns the monitor
    // writes of each coupon, the tills' CSCs, and the records of cancellations and voidings.
    std::string RetratoDaLoja() {
        std::ostringstream retrato;
        TestConnection conexao(db);
        zori::db::TFDQuery consulta(conexao.connection, conexao.read, conexao.read);
        consulta.SQL = "SELECT SEQUENCIAL FROM NOTASENTRADASESAIDAS ORDER BY SEQUENCIAL";
        for (consulta.Open(); !consulta.Eof(); consulta.Next()) {
            const int sequencial = consulta.Fields(0).AsInteger();
            retrato << sequencial << ":";
            for (const auto& [coluna, valor] : ColunasResumidas(db.ConnectionParams(), sequencial))
                retrato << " " << coluna << "=" << valor;
            retrato << "\n";
        }
        retrato << CscsDosCaixas(db.ConnectionParams()) << "\n"
                << Registros("XML_CANCELAMENTO") << " " << Registros("XML_INUTILIZACAO") << "\n";
        return retrato.str();
    }
    // Every guarded block, typed in a terminal with `servidor` and `caminho` naming the live
    // file, refuses and changes nothing: not the store, not the copies' folders, not the backup.
    // The clean-up takes the copies' names from their folders: there a folder names the live
    // file so (one that the copy block never makes, for it never restores over a database).
    void TodosRecusam(const std::string& servidor, const std::string& caminho) {
        // The name reaches the live store: the server opens it and shows the store's rows.
        ASSERT_EQ(Situacoes(ComNome(db.ConnectionParams(), servidor, caminho)), Situacoes(db.ConnectionParams()));
        const fs::path daLoja = Homologacao() / "copia-0";
        fs::create_directories(daLoja);
        std::ofstream(daLoja / "COPIA") << servidor << ":" << caminho << "\n";
        const std::string antes = RetratoDaLoja();
        const std::map<fs::path, std::string> pastas = PastasDasCopias();
        for (const TBlocoGuardado& guardado : BlocosGuardados(servidor, caminho)) {
            SCOPED_TRACE(guardado.primeiraLinha);
            const TResultadoPrograma bloco = Bloco(guardado.primeiraLinha, guardado.valores, /*comoNoTerminal=*/true);
            EXPECT_NE(bloco.codigo, 0) << bloco.saida;
            EXPECT_NE(bloco.erros.find(guardado.recusa), std::string::npos) << bloco.erros;
            EXPECT_EQ(RetratoDaLoja(), antes);
            EXPECT_EQ(PastasDasCopias(), pastas);
            EXPECT_TRUE(fs::exists(Backup()));
        }
        fs::remove_all(daLoja);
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
    ComoOPacote();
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
    EXPECT_EQ(ModeOf(Homologacao().c_str()) & 077, 0) << std::oct << ModeOf(Homologacao().c_str());
    EXPECT_EQ(ModeOf(Backup().c_str()) & 077, 0) << std::oct << ModeOf(Backup().c_str());
    // Meanwhile, at the till: a cancellation of the last sale and a new sale.
    DefinirTexto(3, "STATUSNFE", "*");
    InserirCupomComXml(4, "G", VendaReal(404));
    const TResultadoPrograma testes = VendasDeTeste(copia.Caminho());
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
    const TResultadoPrograma ciclo = Homologar(copia.Caminho());
    ASSERT_EQ(ciclo.codigo, 0) << ciclo.saida << ciclo.erros;
    EXPECT_NE(ciclo.saida.find("Ambiente: Homologação"), std::string::npos) << ciclo.saida;
    // The three newest sales of the copy, worked in homologation: the newest sent and
    // cancelled, the next sent, the third voided.
    EXPECT_EQ(Situacoes(copia.Parametros()), "1:I/Y/- 2:E/-/- 3:E/Y/-") << ciclo.saida;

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
    EXPECT_EQ(naCopia.size(), 5u);
    for (const char* nota : {"NOTA 1", "NOTA 2", "NOTA 3"}) EXPECT_TRUE(naCopia.count(nota)) << nota;

    // The clean-up finds the copy by the name its folder holds: nothing is typed again.
    const TResultadoPrograma limpeza = Limpar();
    EXPECT_EQ(limpeza.codigo, 0) << limpeza.saida << limpeza.erros;
    EXPECT_FALSE(fs::exists(Homologacao()));
    EXPECT_ANY_THROW(Situacoes(copia.Parametros())) << "the copy was dropped";
    EXPECT_EQ(Situacoes(db.ConnectionParams()), "1:E/-/- 2:E/Y/- 3:E/Y/- 4:E/-/-");
}

// The blocks that write into, work or drop a database other than the live one (the test sales,
// homologation's cycle, the restore from the backup, the clean-up) refuse every other name of
// the live file, typed as a technician types them: another spelling of the server, a folder
// reached through a symbolic link, a hard link. They tell the databases apart by their creation
// stamps, which a copy restored with gbak has of its own: such a copy passes every one of them.
TEST_F(ImplantacaoDaLoja, EveryGuardedBlockRefusesEveryOtherNameOfTheLiveFileAndAGbakCopyPassesThem) {
    ComoOPacote();
    InserirCupomComXml(1, "G", OpcoesDoCupom(501));
    InserirCupomComXml(2, "E", VendaReal(502));
    InserirCupomComXml(3, "*", VendaReal(503));
    db.Execute(
        "UPDATE NOTASENTRADASESAIDAS SET PROTOCOLO = '135260000000502', CSTAT = 100 WHERE SEQUENCIAL = 2;\n"
        "UPDATE NOTASENTRADASESAIDAS SET PROTOCOLO = '135260000000503', CSTAT = 100 WHERE SEQUENCIAL = 3;\n");
    TBancoDoServidor copia(db, "copia");
    const TResultadoPrograma copiar = Copiar(copia);
    ASSERT_EQ(copiar.codigo, 0) << copiar.saida << copiar.erros;
    const std::string antes = RetratoDaLoja();

    const std::unique_ptr<TOutroNome> pasta = PastaPorLinkSimbolico(db);
    const std::unique_ptr<TOutroNome> vinculo = VinculoFisico(db);
    for (const auto& [servidor, caminho] : std::vector<std::pair<std::string, std::string>>{
             {db.Server().host, db.Path()},
             {"localhost", db.Path()},
             {db.Server().host, pasta->Caminho()},
             {db.Server().host, vinculo->Caminho()},
         }) {
        SCOPED_TRACE(servidor + ":" + caminho);
        TodosRecusam(servidor, caminho);
    }
    EXPECT_TRUE(autoridade->Pedidos().empty());

    TBancoDoServidor restaurada(db, "antes");
    for (const TBlocoGuardado& guardado : BlocosGuardados(db.Server().host, copia.Caminho(), restaurada.Caminho())) {
        SCOPED_TRACE(guardado.primeiraLinha);
        const TResultadoPrograma bloco = Bloco(guardado.primeiraLinha, guardado.valores, /*comoNoTerminal=*/true);
        EXPECT_EQ(bloco.codigo, 0) << bloco.saida << bloco.erros;
    }
    EXPECT_FALSE(fs::exists(Homologacao())) << "removed by the clean-up";
    EXPECT_EQ(RetratoDaLoja(), antes);
}

// The same through the live file's folder mounted a second time, where this process may mount.
TEST_F(ImplantacaoDaLoja, EveryGuardedBlockRefusesTheLiveFileThroughABindMount) {
    std::string falha;
    const std::unique_ptr<TOutroNome> montagem = PastaMontadaOutraVez(db, falha);
    if (!montagem) GTEST_SKIP() << "a bind mount cannot be made here (" << falha << ")";
    InserirCupomComXml(1, "E", VendaReal(511));
    TBancoDoServidor copia(db, "copia");
    const TResultadoPrograma copiar = Copiar(copia);
    ASSERT_EQ(copiar.codigo, 0) << copiar.saida << copiar.erros;

    TodosRecusam(db.Server().host, montagem->Caminho());
}

// Homologation completes however often its blocks are run. The test-sales block makes a copy's
// test sales once, the cancelled one with a reason of its own (the store's sales have none):
// run again on that copy, before or after homologation worked them, it refuses and changes
// nothing, and the next cycle finds nothing left to do. A second copy's test sales carry
// numbers of their own, which homologation never saw (it remembers every number it authorised
// or voided), and are worked as the first copy's were, in a folder of its own: the first
// copy's saved voiding is never recorded into it. The second copy is restored from the backup
// the first copy block made, which stays as it was: the store before homologation.
TEST_F(ImplantacaoDaLoja, HomologationCompletesWithItsBlocksRunTwiceOnOneCopyAndOnASecondCopy) {
    ComoOPacote();
    for (int sequencial = 1; sequencial <= 3; ++sequencial)
        InserirCupomComXml(sequencial, "E", VendaReal(700 + sequencial));
    db.Execute("UPDATE NOTASENTRADASESAIDAS SET XML_CANCELAMENTO = NULL;\n");
    const std::string daLoja = Situacoes(db.ConnectionParams());
    const auto linhas = [](const TBancoDoServidor& copia) {
        std::map<int, std::map<std::string, std::string>> colunas;
        for (int sequencial = 1; sequencial <= 3; ++sequencial)
            colunas[sequencial] = ColunasResumidas(copia.Parametros(), sequencial);
        return colunas;
    };
    const auto inutilizacoes = [](const TBancoDoServidor& copia) {
        TestConnection conexao(copia.Parametros());
        zori::db::TFDQuery consulta(conexao.connection, conexao.read, conexao.read);
        consulta.SQL = "SELECT COUNT(*) FROM XML_INUTILIZACAO";
        consulta.Open();
        return consulta.Fields(0).AsInteger();
    };
    TBancoDoServidor primeira(db, "copia");
    TBancoDoServidor segunda(db, "segunda");
    std::set<std::string> numeros;
    std::string backup;
    for (const TBancoDoServidor* copia : {&primeira, &segunda}) {
        SCOPED_TRACE(copia->Caminho());
        const TResultadoPrograma copiar = Copiar(*copia);
        ASSERT_EQ(copiar.codigo, 0) << copiar.saida << copiar.erros;
        if (copia == &primeira) {
            backup = zori::ReadFileBytes(Backup());
            ASSERT_FALSE(backup.empty());
            // A sale of the store made after the backup, which the second copy does not hold.
            InserirCupomComXml(4, "E", VendaReal(704));
        } else {
            EXPECT_NE(copiar.saida.find("O backup de antes da homologação fica como está"), std::string::npos)
                << copiar.saida;
            EXPECT_TRUE(zori::ReadFileBytes(Backup()) == backup) << "the first backup was written over";
            EXPECT_EQ(Situacoes(copia->Parametros()).find("4:"), std::string::npos) << Situacoes(copia->Parametros());
        }
        const TResultadoPrograma testes = VendasDeTeste(copia->Caminho());
        ASSERT_EQ(testes.codigo, 0) << testes.saida << testes.erros;
        const auto feitas = linhas(*copia);
        EXPECT_EQ(feitas.at(3).at("STATUSNFE") + feitas.at(2).at("STATUSNFE") + feitas.at(1).at("STATUSNFE"), "CGX");
        for (const auto& [sequencial, colunas] : feitas) numeros.insert(colunas.at("NUMERONOTAFISCAL"));

        for (int vez = 1; vez <= 2; ++vez) {
            SCOPED_TRACE(vez);
            const auto antes = linhas(*copia);
            const TResultadoPrograma deNovo = VendasDeTeste(copia->Caminho());
            EXPECT_NE(deNovo.codigo, 0) << deNovo.saida;
            EXPECT_NE(deNovo.erros.find("As vendas de teste desta cópia já foram feitas"), std::string::npos)
                << deNovo.erros;
            EXPECT_EQ(linhas(*copia), antes);

            const std::size_t pedidos = autoridade->Pedidos().size();
            const TResultadoPrograma ciclo = Homologar(copia->Caminho());
            ASSERT_EQ(ciclo.codigo, 0) << ciclo.saida << ciclo.erros;
            EXPECT_EQ(Situacoes(copia->Parametros()), "1:I/Y/- 2:E/-/- 3:E/Y/-") << ciclo.saida;
            if (vez == 2) {
                EXPECT_EQ(autoridade->Pedidos().size(), pedidos) << "nothing left to ask";
            }
        }
        EXPECT_EQ(inutilizacoes(*copia), 1) << "the copy's own voiding alone";
    }
    // Each copy's folder names its copy.
    std::set<std::string> nomes;
    for (const auto& [pasta, nome] : PastasDasCopias()) nomes.insert(nome);
    EXPECT_EQ(nomes, (std::set<std::string>{NoServidor(primeira.Caminho()), NoServidor(segunda.Caminho())}));
    EXPECT_EQ(numeros.size(), 6u) << ::testing::PrintToString(numeros);
    EXPECT_EQ(Pedidos("autorizacao"), 4) << ::testing::PrintToString(autoridade->Situacao());
    EXPECT_EQ(Pedidos("evento"), 2);
    EXPECT_EQ(Pedidos("inutilizacao"), 2);
    EXPECT_EQ(Situacoes(db.ConnectionParams()), daLoja + " 4:E/-/-");
}

// After homologation's CSC reached the live database: production's is put back in the rows that
// hold homologation's, and the sales an earlier version recorded refused for it (464 for the
// hash, 462 for an id production does not know, 463 for a revoked one) are worked again; another
// till's code and other refusals stay.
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
    InserirCupomComXml(5, "G", VendaReal(605));
    InserirCupomComXml(6, "C", VendaReal(606));
    db.Execute(
        "UPDATE NOTASENTRADASESAIDAS SET CSTAT = 464, MOTIVO = 'Rejeicao: Codigo de Hash no QR-Code difere' "
        "WHERE SEQUENCIAL IN (1, 2);\n"
        "UPDATE NOTASENTRADASESAIDAS SET CSTAT = 462, "
        "MOTIVO = 'Rejeicao: Codigo Identificador do CSC no QR-Code nao cadastrado' WHERE SEQUENCIAL = 5;\n"
        "UPDATE NOTASENTRADASESAIDAS SET CSTAT = 463, "
        "MOTIVO = 'Rejeicao: Codigo Identificador do CSC no QR-Code foi revogado' WHERE SEQUENCIAL = 6;\n"
        "UPDATE NOTASENTRADASESAIDAS SET CSTAT = 539, MOTIVO = 'Rejeicao: Duplicidade' WHERE SEQUENCIAL = 3;\n"
        "UPDATE NOTASENTRADASESAIDAS SET CSTAT = 100 WHERE SEQUENCIAL = 4;\n");

    const TResultadoPrograma bloco = Bloco(kBlocoDoCscDeProducao, {{"LOJA", NoServidor(db.Path())},
                                                                   {"CSC_HOMOLOGACAO", kCscHomologacao},
                                                                   {"IDCSC", "000001"},
                                                                   {"CSC", kCscProducao}});

    ASSERT_EQ(bloco.codigo, 0) << bloco.saida << bloco.erros;
    EXPECT_EQ(CscsDosCaixas(db.ConnectionParams()),
              std::string("1:000001/") + kCscProducao + " 2:000001/" + kCscProducao + " 3:000002/OUTRO");
    EXPECT_EQ(Situacoes(db.ConnectionParams()), "1:G/-/- 2:C/-/- 3:G/-/539 4:E/-/100 5:G/-/- 6:C/-/-");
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
    const TResultadoPrograma restauracao = Bloco(kBlocoDaRestauracao, {{"LOJA", NoServidor(db.Path())},
                                                                       {"ANTES", NoServidor(anterior.Caminho())},
                                                                       {"HOMOLOGACAO", Homologacao().string()}});

    ASSERT_EQ(restauracao.codigo, 0) << restauracao.saida << restauracao.erros;
    for (int sequencial = 1; sequencial <= 8; ++sequencial)
        EXPECT_EQ(ColunasDoMonitor(db.ConnectionParams(), sequencial), antes[sequencial]) << "row " << sequencial;
    EXPECT_NE(restauracao.saida.find("SEM_COPIA"), std::string::npos) << restauracao.saida;
    std::istringstream saida(restauracao.saida.substr(restauracao.saida.find("SEM_COPIA")));
    std::string cabecalho, traco, semCopia;
    saida >> cabecalho >> traco >> semCopia;
    EXPECT_EQ(semCopia, "9") << restauracao.saida;
    EXPECT_ANY_THROW(Situacoes(anterior.Parametros())) << "the restored backup is dropped by the block";
    // What is left are the rows whose document the till itself wrote for homologation.
    EXPECT_EQ(OQueAHomologacaoAlcancou(db.Path()), (std::set<std::string>{"NOTA 1", "NOTA 2", "NOTA 3", "NOTA 9"}));
}

// A row whose document the till itself wrote for homologation keeps a monitor in production's
// banner red, with a log line at every cycle, until the store says what it is. A test, marked by
// the README's block, is left alone from the next cycle on: neither counted nor logged, and its
// row as the till wrote it but for the mark. The block never marks what is not a homologation
// coupon waiting for the monitor (a sale of production, a mistyped number): it names it and
// marks nothing. A real sale issued while the till was set for homologation stays counted until
// the till issues it again in production; then it is sent, and the banner clears.
TEST_F(ImplantacaoDaLoja, AHomologationTestMarkedByItsBlockIsLeftAloneWhileARealSaleWaitsToBeIssuedAgain) {
    zori::test::TOpcoesAutoridade opcoes;
    opcoes.uf = "SP";
    opcoes.ambiente = 1;
    opcoes.argumentos = {"--csc", "1:0123456789ABCDEF0123456789ABCDEF", "--cadastro", "11222333000181"};
    const zori::test::TAutoridadeLocal producao(opcoes);
    std::ofstream(program.Path() / "ZORiNFeServicos.ini") << TabelaDeDoisAmbientes(producao, *autoridade);
    EscreverVeldrix(db.Server().host, db.Path());
    InserirCupomComXml(1, "G", OpcoesDoCupom(801));  // a test
    InserirCupomComXml(2, "X", OpcoesDoCupom(802));  // a test the till asked to settle
    InserirCupomComXml(3, "G", OpcoesDoCupom(803));  // a real sale, issued in homologation
    InserirCupomComXml(4, "E", VendaReal(804));      // a sale of production, authorised
    db.Execute("UPDATE NOTASENTRADASESAIDAS SET PROTOCOLO = '135260000000804', CSTAT = 100 WHERE SEQUENCIAL = 4;\n");
    const auto marcar = [this](const std::string& testes) {
        return Bloco(kBlocoDosTestesMarcados, {{"LOJA", NoServidor(db.Path())}, {"TESTES", testes}});
    };

    Ciclo();
    ASSERT_TRUE(view.Panel2Visible) << LogDoMes();
    EXPECT_EQ(view.Panel2Caption, "3 cupons de homologação deixados de lado: este monitor trabalha em produção");
    for (const char* cupom : {"Cupom 1/801", "Cupom 1/802", "Cupom 1/803"})
        EXPECT_NE(LogDoMes().find(cupom), std::string::npos) << cupom << "\n" << LogDoMes();

    const std::string antes = RetratoDaLoja();
    const struct {
        const char* testes;
        const char* nomeado;
    } recusas[] = {
        {"1 4", "monitor: 4;"},    // a sale of production
        {"1 99", "monitor: 99;"},  // no such row
        {"1 2x", "inválido: 2x"},  // not a number
        {"", "Nenhum SEQUENCIAL"},
    };
    for (const auto& recusa : recusas) {
        SCOPED_TRACE(recusa.testes);
        const TResultadoPrograma bloco = marcar(recusa.testes);
        EXPECT_NE(bloco.codigo, 0) << bloco.saida;
        EXPECT_NE(bloco.erros.find(recusa.nomeado), std::string::npos) << bloco.erros;
        EXPECT_NE(bloco.erros.find("nada foi marcado"), std::string::npos) << bloco.erros;
        EXPECT_EQ(RetratoDaLoja(), antes);
    }

    std::map<int, std::map<std::string, std::string>> testes;
    for (int sequencial : {1, 2}) testes[sequencial] = ColunasResumidas(db.ConnectionParams(), sequencial);
    const TResultadoPrograma marcados = marcar("1 2");
    ASSERT_EQ(marcados.codigo, 0) << marcados.saida << marcados.erros;
    for (auto& [sequencial, colunas] : testes) {
        colunas["CSTAT"] = "1000";
        colunas["MOTIVO"] = "Teste de homologacao, sem valor fiscal: deixado de lado pela producao";
        EXPECT_EQ(ColunasResumidas(db.ConnectionParams(), sequencial), colunas) << "row " << sequencial;
    }
    const std::size_t doLog = LogDoMes().size();
    Ciclo();
    const std::string log = LogDoMes().substr(doLog);
    ASSERT_TRUE(view.Panel2Visible) << log;
    EXPECT_EQ(view.Panel2Caption, "1 cupom de homologação deixado de lado: este monitor trabalha em produção");
    EXPECT_EQ(view.LblPendentes, "Cupons Pendentes: 1");
    EXPECT_EQ(view.LblErro, "Cupons com Erro: 0");
    EXPECT_NE(log.find("Cupom 1/803"), std::string::npos) << log;
    for (const char* cupom : {"Cupom 1/801", "Cupom 1/802"}) EXPECT_EQ(log.find(cupom), std::string::npos) << log;

    // The till issues the real sale again in production, in its row.
    db.Execute("DELETE FROM NOTASENTRADASESAIDAS WHERE SEQUENCIAL = 3;\n");
    InserirCupomComXml(3, "G", VendaReal(803));
    Ciclo();
    EXPECT_EQ(Situacao(3), "E/-/-") << LogDoMes();
    EXPECT_FALSE(view.Panel2Visible) << view.Panel2Caption;
    EXPECT_EQ(Situacao(1) + " " + Situacao(2), "G/-/1000 X/-/1000");
    // The tests reached no authority; production authorised the sale alone.
    EXPECT_TRUE(autoridade->Pedidos().empty());
    std::vector<std::string> autorizadas;
    for (const std::string& linha : producao.Situacao())
        if (linha.starts_with("nfe ")) autorizadas.push_back(linha.substr(4, 44));
    EXPECT_EQ(autorizadas, std::vector<std::string>{Chave(3)}) << ::testing::PrintToString(producao.Situacao());
}

// The going-live blocks as a technician pastes them into a terminal of the till's user. The
// password is asked once, at a prompt that shows nothing, and held by that terminal alone: a
// block pasted before stops at once. A copy block run again on its copy stops at gbak and leaves
// the backup as it was; a second copy gets a folder of its own; homologation's cycle given a
// mistyped copy stops before it makes anything; the clean-up, with a copy its folder names
// dropped by hand, removes nothing, and once that folder is gone removes the rest, then says
// there is nothing left. Every failure leaves the terminal open, and neither the shell's
// history nor its screen ever holds the password.
TEST_F(ImplantacaoDaLoja, TheBlocksPastedInATerminalStopAtTheirFirstErrorAndKeepThePasswordOutOfItsHistory) {
    constexpr std::chrono::seconds kLimite{300};
    ComoOPacote();
    InserirCupomComXml(1, "E", VendaReal(901));
    TBancoDoServidor primeira(db, "copia");
    TBancoDoServidor segunda(db, "segunda");
    const fs::path historico = trabalho.Path() / "historico";
    TTerminalDoTecnico terminal(trabalho.Path(), historico, {{"HOME", trabalho.Path().string()}});
    const auto colar = [&](std::string_view bloco, const std::map<std::string, std::string>& valores) {
        return terminal.ColarBloco(ComValores(BlocoDoReadme(bloco), valores), kLimite);
    };
    const auto copiar = [&](const TBancoDoServidor& copia) {
        return colar(kBlocoDaCopia, {{"LOJA", NoServidor(db.Path())},
                                     {"COPIA", NoServidor(copia.Caminho())},
                                     {"HOMOLOGACAO", Homologacao().string()}});
    };
    const auto limpar = [&] {
        return colar(kBlocoDaLimpeza, {{"LOJA", NoServidor(db.Path())}, {"HOMOLOGACAO", Homologacao().string()}});
    };

    const TTerminalDoTecnico::TBlocoColado semSenha = copiar(primeira);
    EXPECT_NE(semSenha.codigo, 0) << semSenha.tela;
    EXPECT_NE(semSenha.tela.find("ISC_PASSWORD: a senha não foi pedida neste terminal"), std::string::npos)
        << semSenha.tela;
    EXPECT_FALSE(fs::exists(Homologacao()));

    terminal.Colar(ComValores(BlocoDoReadme(kBlocoDaSenha), {{"ISC_USER", db.Server().user}}));
    ASSERT_TRUE(terminal.EsperarPor("Senha de " + db.Server().user, kLimite)) << terminal.Tela();
    terminal.Digitar(db.Server().password);

    const TTerminalDoTecnico::TBlocoColado copiada = copiar(primeira);
    ASSERT_EQ(copiada.codigo, 0) << copiada.tela;
    const std::string backup = zori::ReadFileBytes(Backup());
    ASSERT_FALSE(backup.empty());
    const TTerminalDoTecnico::TBlocoColado deNovo = copiar(primeira);
    EXPECT_NE(deNovo.codigo, 0) << deNovo.tela;
    EXPECT_NE(deNovo.tela.find("O bloco parou no primeiro erro, em: gbak -c"), std::string::npos) << deNovo.tela;
    EXPECT_EQ(PastasDasCopias().size(), 1u);
    const TTerminalDoTecnico::TBlocoColado outra = copiar(segunda);
    ASSERT_EQ(outra.codigo, 0) << outra.tela;
    EXPECT_TRUE(zori::ReadFileBytes(Backup()) == backup) << "the first backup was written over";
    ASSERT_EQ(PastasDasCopias().size(), 2u);

    const TTerminalDoTecnico::TBlocoColado errada = colar(kBlocoDaHomologacao, {{"LOJA", NoServidor(db.Path())},
                                                                                {"SERVIDOR", db.Server().host},
                                                                                {"CAMINHO", primeira.Caminho() + "X"},
                                                                                {"PROGRAMA", program.Path().string()},
                                                                                {"HOMOLOGACAO", Homologacao().string()},
                                                                                {"RAIZ", root.Path().string()}});
    EXPECT_NE(errada.codigo, 0) << errada.tela;
    EXPECT_NE(errada.tela.find("A cópia não foi achada, ou é o banco da loja: nada foi trabalhado."), std::string::npos)
        << errada.tela;
    for (const auto& [pasta, nome] : PastasDasCopias())
        EXPECT_EQ(std::distance(fs::directory_iterator(pasta), fs::directory_iterator()), 1) << pasta;

    // The second copy dropped by hand: the clean-up names it and removes nothing.
    {
        zori::db::TFDConnection conexao;
        conexao.Params = segunda.Parametros();
        zori::db::DropDatabase(conexao);
    }
    const TTerminalDoTecnico::TBlocoColado naoAchada = limpar();
    EXPECT_NE(naoAchada.codigo, 0) << naoAchada.tela;
    EXPECT_NE(naoAchada.tela.find("A cópia " + NoServidor(segunda.Caminho())), std::string::npos) << naoAchada.tela;
    EXPECT_NE(naoAchada.tela.find("nada foi removido"), std::string::npos) << naoAchada.tela;
    EXPECT_EQ(PastasDasCopias().size(), 2u);
    EXPECT_TRUE(fs::exists(Backup()));
    EXPECT_NO_THROW(Situacoes(primeira.Parametros()));
    // Its folder removed by hand, the clean-up removes the rest; run again, it finds nothing.
    for (const auto& [pasta, nome] : PastasDasCopias())
        if (nome == NoServidor(segunda.Caminho())) fs::remove_all(pasta);
    const TTerminalDoTecnico::TBlocoColado limpeza = limpar();
    EXPECT_EQ(limpeza.codigo, 0) << limpeza.tela;
    EXPECT_FALSE(fs::exists(Homologacao()));
    EXPECT_ANY_THROW(Situacoes(primeira.Parametros())) << "the first copy was dropped";
    const TTerminalDoTecnico::TBlocoColado jaFeita = limpar();
    EXPECT_EQ(jaFeita.codigo, 0) << jaFeita.tela;
    EXPECT_NE(jaFeita.tela.find("Nada a remover"), std::string::npos) << jaFeita.tela;
    EXPECT_EQ(Situacoes(db.ConnectionParams()), "1:E/-/-");

    EXPECT_EQ(terminal.Tela().find(db.Server().password), std::string::npos) << terminal.Tela();
    ASSERT_TRUE(terminal.Sair(kLimite)) << terminal.Tela();
    const std::string historia = zori::ReadFileBytes(historico);
    EXPECT_NE(historia.find("read -r -s -p"), std::string::npos) << "the history was kept:\n" << historia;
    EXPECT_NE(historia.find("gbak -c"), std::string::npos) << historia;
    EXPECT_EQ(historia.find(db.Server().password), std::string::npos) << historia;
}

}  // namespace
}  // namespace quiravel::test
