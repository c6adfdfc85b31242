/*
 * Prepares the files and rows a data module needs, then offers ways to write and read coupons
 * beside it. The constructor leaves the module unconnected; ConectarModulo or AbrirCupom opens it
 * when a test wants it. Writing and checking go through separate connections, so a reading shows
 * what was committed to the database and not what the module holds in memory or in an open
 * transaction.
 */
#include "tests/app/ModuloDeDadosFixture.h"

#include <fstream>

#include "app/RegistroCupom.h"
#include "platform/database/Database.h"

namespace quiravel::test {

// Both ini files are written before the TDM is built on their folders, so it finds them however
// early it reads them.
ModuloDeDadosFixture::ModuloDeDadosFixture() {
    EscreverVeldrix(db.Server().host, db.Path());
    std::ofstream(root.Path() / "ConfCaixa.ini") << "[Caixa]\r\nIdCaixa=1\r\n";
    TDMSettings settings;
    settings.ProgramFolder = program.Path();
    settings.RootFolder = root.Path();
    dm = std::make_unique<TDM>(settings);
    db.Execute(
        "INSERT INTO PADRAO (CODIGO, ESTADO, CGC) VALUES (1, 'SP', '12345678000195');\n"
        "INSERT INTO MSAUT (CAIXA, EMITIRCONTIGENCIA, NFCEIDTOKEN, NFCETOKEN) "
        "VALUES (1, NULL, '000001', '0123456789ABCDEF0123456789ABCDEF');\n");
}

// Rewrites the whole file, so keys added to it earlier are lost; add others afterwards.
void ModuloDeDadosFixture::EscreverVeldrix(const std::string& servidor, const std::string& caminho) {
    std::ofstream(program.Path() / "Veldrix.ini")
        << "[Veldrix]\r\nServidor=" << servidor << "\r\nCaminho=" << caminho << "\r\n";
}

// `cstat` and `emissao` enter the statement without quotes, which lets them be NULL or an
// expression; a literal date has to bring its own quotes. The other texts are quoted here.
void ModuloDeDadosFixture::InserirCupom(int sequencial, const std::string& serie, int numero, const std::string& status,
                                        const std::string& cstat, const std::string& emissao,
                                        const std::string& modelo) {
    db.Execute(
        "INSERT INTO NOTASENTRADASESAIDAS (SEQUENCIAL, DATAEMISSAO, MODELONOTAFISCAL, SERIENOTAFISCAL, "
        "NUMERONOTAFISCAL, STATUSNFE, TOTALGERALNOTA, CSTAT) VALUES (" +
        std::to_string(sequencial) + ", " + emissao + ", '" + modelo + "', '" + serie + "', " + std::to_string(numero) +
        ", '" + status + "', 10.5, " + cstat + ");\n");
}

void ModuloDeDadosFixture::DefinirTexto(int sequencial, const std::string& coluna, const std::string& valor) {
    DefinirTextos(sequencial, {{coluna, valor}});
}

void ModuloDeDadosFixture::DefinirTextos(int sequencial,
                                         const std::vector<std::pair<std::string, std::string>>& colunas) {
    quiravel::test::TestConnection connection(db);
    zori::db::TFDQuery comando(connection.connection, connection.read, connection.write);
    for (const auto& [coluna, valor] : colunas) {
        // The column name comes from the test itself, never from data.
        comando.SQL = "UPDATE NOTASENTRADASESAIDAS SET " + coluna + " = :VALOR WHERE SEQUENCIAL = :SEQUENCIAL";
        comando.ParamByName("VALOR").SetString(valor);
        comando.ParamByName("SEQUENCIAL").SetInteger(sequencial);
        comando.ExecSQL();
        // An UPDATE that matches no row is no error in SQL, so this count is what reveals a
        // missing coupon. The columns after the failing one are left unset.
        ASSERT_EQ(comando.RowsAffected(), 1) << "coupon " << sequencial;
    }
}

void ModuloDeDadosFixture::ConectarModulo() {
    db.Configure(dm->Conntessaline);
    dm->Conntessaline.Open();
}

void ModuloDeDadosFixture::AbrirCupom(int sequencial) {
    if (!dm->Conntessaline.Connected()) ConectarModulo();
    ASSERT_TRUE(dm->Conntessaline.Connected());
    ASSERT_TRUE(ReabrirCupom(*dm, sequencial)) << "coupon " << sequencial;
}

// Gives the first field of the first row. "<no row>" and "<null>" keep a missing row, a NULL and
// an empty text apart in a test's comparison.
std::string ModuloDeDadosFixture::Coluna(const std::string& sql) {
    quiravel::test::TestConnection connection(db);
    zori::db::TFDQuery query(connection.connection, connection.read, connection.write);
    query.SQL = sql;
    query.Open();
    return query.Eof() ? "<no row>" : query.Fields(0).IsNull() ? "<null>" : query.Fields(0).AsString();
}

// The server's counters add up over the life of a connection, so the result is a difference: 120
// before and 150 after give 30. The connection's id is taken once, on the module's own connection,
// so Trabalho must not close and reopen it: the second reading would look for the old id.
long ModuloDeDadosFixture::LinhasLidasPeloModulo(const std::function<void()>& Trabalho) {
    zori::db::TFDQuery conexao(dm->Conntessaline, dm->TransReadOnly, dm->TransReadWrite);
    conexao.SQL = "SELECT CURRENT_CONNECTION AS ID FROM RDB$DATABASE";
    conexao.Open();
    const int id = conexao.FieldByName("ID").AsInteger();
    // Each reading in a transaction of its own: a transaction sees the monitoring tables as
    // they were when it first read them.
    const auto lidas = [&] {
        TestConnection outra(db);
        zori::db::TFDQuery leituras(outra.connection, outra.read, outra.write);
        leituras.SQL =
            "SELECT R.MON$RECORD_SEQ_READS + R.MON$RECORD_IDX_READS AS LIDAS\n"
            "FROM MON$ATTACHMENTS A JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = A.MON$STAT_ID\n"
            "WHERE A.MON$ATTACHMENT_ID = :ID";
        leituras.ParamByName("ID").SetInteger(id);
        leituras.Open();
        return static_cast<long>(leituras.FieldByName("LIDAS").AsLargeInt());
    };
    const long antes = lidas();
    Trabalho();
    return lidas() - antes;
}

// The column is placed in the SELECT as it stands, so its name must come from the test itself.
// NULL and a missing coupon come back as Coluna's markers.
std::string ModuloDeDadosFixture::ColunaDoCupom(int sequencial, const std::string& coluna) {
    return Coluna("SELECT " + coluna + " FROM NOTASENTRADASESAIDAS WHERE SEQUENCIAL = " + std::to_string(sequencial));
}

}  // namespace quiravel::test
