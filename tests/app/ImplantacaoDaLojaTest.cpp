// Taking a store live as the README tells it, with its commands run as written (the values a
// technician fills in being the test's): homologation works a copy of the store's database and
// leaves the live one as it was, and the query run before the switch to production lists
// everything homologation reached in a live database, and nothing else.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "platform/DateTime.h"
#include "platform/database/Database.h"
#include "platform/database/DatabaseFile.h"
#include "tests/app/LojaFixture.h"
#include "tests/support/BlocoDoReadme.h"
#include "tests/support/TempFolder.h"

namespace quiravel::test {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kBlocoDaCopia = "# the store's database copied for homologation";
constexpr std::string_view kBlocoDaConsulta =
    "# what homologation reached in the live database (INICIO: the day homologation started)";

// A database on the test server that the test did not create itself, dropped at the end.
class TBancoDoServidor {
public:
    TBancoDoServidor(const TestDatabase& modelo, std::string caminho) : caminho_(std::move(caminho)) {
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
    std::string Coluna(const std::string& sql) {
        TestConnection conexao(conexao_.Params);
        zori::db::TFDQuery consulta(conexao.connection, conexao.read, conexao.read);
        consulta.SQL = sql;
        consulta.Open();
        return consulta.Eof() ? "<no row>" : consulta.Fields(0).AsString();
    }
    // A coupon to send, as the till keeps it, of today.
    void InserirCupom(int sequencial, const zori::test::TOpcoesNfce& opcoes) {
        TestConnection conexao(conexao_.Params);
        zori::db::TFDQuery comando(conexao.connection, conexao.read, conexao.write);
        comando.SQL =
            "INSERT INTO NOTASENTRADASESAIDAS (SEQUENCIAL, DATAEMISSAO, MODELONOTAFISCAL, SERIENOTAFISCAL, "
            "NUMERONOTAFISCAL, STATUSNFE, TOTALGERALNOTA, XMLNFE, CHAVENFE) VALUES (:SEQUENCIAL, CURRENT_DATE, '65', "
            ":SERIE, :NUMERO, 'G', 10.5, :XMLNFE, :CHAVENFE)";
        comando.ParamByName("SEQUENCIAL").SetInteger(sequencial);
        comando.ParamByName("SERIE").SetString(std::to_string(opcoes.Serie));
        comando.ParamByName("NUMERO").SetInteger(opcoes.Numero);
        comando.ParamByName("XMLNFE").SetString(zori::test::NfceDeTeste(opcoes));
        comando.ParamByName("CHAVENFE").SetString("NFe" + zori::test::ChaveNfceDeTeste(opcoes));
        comando.ExecSQL();
    }

private:
    std::string caminho_;
    zori::db::TFDConnection conexao_;
};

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
    std::map<std::string, std::string> Credenciais() const {
        return {{"ISC_USER", db.Server().user}, {"ISC_PASSWORD", db.Server().password}};
    }
    // What the README's query lists in a database ("NOTA 1", "CANCELAMENTO 3", ...), homologation
    // having started today.
    std::set<std::string> OQueAHomologacaoAlcancou(const std::string& caminho) {
        std::map<std::string, std::string> valores = Credenciais();
        valores["LOJA"] = NoServidor(caminho);
        valores["INICIO"] = zori::TDateTime::Now().Format("YYYY-MM-DD");
        const TResultadoPrograma consulta =
            ExecutarBloco(ComValores(BlocoDoReadme(kBlocoDaConsulta), valores), trabalho.Path().string());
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
    TempFolder trabalho;
};

TEST_F(ImplantacaoDaLoja, HomologationOnTheCopyLeavesTheLiveDatabaseAsItWas) {
    // The store's pending real sales.
    const zori::test::TOpcoesNfce venda = VendaReal(301);
    InserirCupomComXml(1, "G", venda);
    InserirCupomComXml(2, "C", VendaReal(302));
    TBancoDoServidor copia(
        db, (fs::path(db.Server().dataDir) / ("copia-" + fs::path(db.Path()).filename().string())).string());
    std::map<std::string, std::string> valores = Credenciais();
    valores["LOJA"] = NoServidor(db.Path());
    valores["COPIA"] = NoServidor(copia.Caminho());

    const TResultadoPrograma copiar =
        ExecutarBloco(ComValores(BlocoDoReadme(kBlocoDaCopia), valores), trabalho.Path().string());
    ASSERT_EQ(copiar.codigo, 0) << copiar.saida << copiar.erros;
    EXPECT_TRUE(fs::is_regular_file(trabalho.Path() / "loja-antes-da-homologacao.fbk"));
    // Veldrix.ini as the README sets it for homologation, and a test sale in the copy.
    EscreverVeldrix(db.Server().host, copia.Caminho());
    std::ofstream(program.Path() / "Veldrix.ini", std::ios::app) << "NFCeHomologacao=1\r\n";
    copia.InserirCupom(10, OpcoesDoCupom(901));

    Ciclo();

    EXPECT_EQ(copia.Coluna("SELECT LIST(SEQUENCIAL || ':' || STATUSNFE || '/' || COALESCE(CANCELADO, '-'), ' ') FROM "
                           "(SELECT * FROM NOTASENTRADASESAIDAS ORDER BY SEQUENCIAL)"),
              "1:G/- 2:C/- 10:E/-")
        << LogDoMes();
    EXPECT_EQ(Situacao(1), "G/-/-");
    EXPECT_EQ(Situacao(2), "C/-/-");
    EXPECT_EQ(ColunaDoCupom(1, "XMLNFE"), zori::test::NfceDeTeste(venda));
    EXPECT_EQ(OQueAHomologacaoAlcancou(db.Path()), std::set<std::string>{});
    EXPECT_EQ(OQueAHomologacaoAlcancou(copia.Caminho()), std::set<std::string>{"NOTA 10"});
}

// The fault the README warns of: a monitor in homologation on the live database, beside a
// till that was set for homologation too. The query lists every row and record homologation
// reached, and neither a sale authorised in production before, nor a real sale it could not
// send, nor another till's sale it left alone.
TEST_F(ImplantacaoDaLoja, TheQueryBeforeTheSwitchListsWhatHomologationReachedInTheLiveDatabase) {
    InserirCupomComXml(1, "G", OpcoesDoCupom(311));
    InserirCupomComXml(2, "C", OpcoesDoCupom(312));
    InserirCupomComXml(3, "?", OpcoesDoCupom(313));  // never reached the authority: voided
    InserirCupomComXml(4, "E", VendaReal(250));
    db.Execute(
        "UPDATE NOTASENTRADASESAIDAS SET DATAEMISSAO = DATE '2025-03-01', PROTOCOLO = '135250000000001' "
        "WHERE SEQUENCIAL = 4;\n");
    InserirCupomComXml(5, "G", VendaReal(315));     // a real sale: not sent in homologation
    InserirCupomComXml(6, "G", VendaReal(400, 2));  // another till's, of today
    // A real sale whose key never left the till: its number is voided in homologation while
    // its document stays the till's.
    InserirCupomComXml(7, "X", VendaReal(317));
    DefinirTexto(7, "CHAVENFE", "NFe" + std::string(44, '0'));

    Ciclo();

    ASSERT_EQ(Coluna("SELECT LIST(STATUSNFE || '/' || COALESCE(CANCELADO, '-'), ' ') FROM "
                     "(SELECT * FROM NOTASENTRADASESAIDAS ORDER BY SEQUENCIAL)"),
              "E/- E/Y I/Y E/- G/- G/- I/Y")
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
    ASSERT_EQ(registros.size(), 3u);
    std::set<std::string> esperado{"NOTA 1", "NOTA 2", "NOTA 3", "NOTA 7"};
    esperado.insert(registros.begin(), registros.end());
    EXPECT_EQ(OQueAHomologacaoAlcancou(db.Path()), esperado);
}

}  // namespace
}  // namespace quiravel::test
