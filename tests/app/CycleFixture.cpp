#include "tests/app/CycleFixture.h"

#include <fstream>

#include "platform/Charset.h"
#include "platform/FileReading.h"
#include "platform/database/Database.h"

namespace quiravel::test {

CycleFixture::CycleFixture() {
    EscreverVeldrix(db.Server().host, db.Path());
    std::ofstream(root.Path() / "ConfCaixa.ini") << "[Caixa]\r\nIdCaixa=1\r\n";
    TDMSettings settings;
    settings.ProgramFolder = program.Path();
    settings.RootFolder = root.Path();
    dm = std::make_unique<TDM>(settings);
    form = std::make_unique<TFrmQuiravel>(*dm, view);
    db.Execute(
        "INSERT INTO PADRAO (CODIGO, ESTADO, CGC) VALUES (1, 'SP', '12345678000195');\n"
        "INSERT INTO MSAUT (CAIXA, EMITIRCONTIGENCIA, NFCEIDTOKEN, NFCETOKEN) "
        "VALUES (1, NULL, '000001', '0123456789ABCDEF0123456789ABCDEF');\n");
}

void CycleFixture::EscreverVeldrix(const std::string& servidor, const std::string& caminho) {
    std::ofstream(program.Path() / "Veldrix.ini")
        << "[Veldrix]\r\nServidor=" << servidor << "\r\nCaminho=" << caminho << "\r\n";
}

void CycleFixture::InserirCupom(int sequencial, const std::string& serie, int numero, const std::string& status,
                                const std::string& cstat, const std::string& emissao, const std::string& modelo) {
    db.Execute(
        "INSERT INTO NOTASENTRADASESAIDAS (SEQUENCIAL, DATAEMISSAO, MODELONOTAFISCAL, SERIENOTAFISCAL, "
        "NUMERONOTAFISCAL, STATUSNFE, TOTALGERALNOTA, CSTAT) VALUES (" +
        std::to_string(sequencial) + ", " + emissao + ", '" + modelo + "', '" + serie + "', " + std::to_string(numero) +
        ", '" + status + "', 10.5, " + cstat + ");\n");
}

std::string CycleFixture::Coluna(const std::string& sql) {
    quiravel::test::TestConnection connection(db);
    zori::db::TFDQuery query(connection.connection, connection.read, connection.write);
    query.SQL = sql;
    query.Open();
    return query.Eof() ? "<no row>" : query.Fields(0).IsNull() ? "<null>" : query.Fields(0).AsString();
}

std::string CycleFixture::LogDoMes() {
    return zori::Windows1252ToUtf8(zori::ReadFileBytes(form->Log().FileFor(form->Agora())));
}

}  // namespace quiravel::test
