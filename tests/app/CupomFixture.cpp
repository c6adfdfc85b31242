/*
 * Writes, opens and reads back coupon rows of NOTASENTRADASESAIDAS by SEQUENCIAL; the writes use a
 * test connection of their own, while opening goes through the data module.
 */
#include "tests/app/CupomFixture.h"

#include <gtest/gtest.h>

#include "app/RegistroCupom.h"
#include "platform/database/Database.h"

namespace quiravel::test {

void CupomFixture::DefinirTexto(int sequencial, const std::string& coluna, const std::string& valor) {
    DefinirTextos(sequencial, {{coluna, valor}});
}

// Runs one UPDATE per pair, in the given order, so a column named twice keeps its last value.
void CupomFixture::DefinirTextos(int sequencial, const std::vector<std::pair<std::string, std::string>>& colunas) {
    quiravel::test::TestConnection connection(db);
    zori::db::TFDQuery comando(connection.connection, connection.read, connection.write);
    for (const auto& [coluna, valor] : colunas) {
        // The column name comes from the test itself, never from data.
        comando.SQL = "UPDATE NOTASENTRADASESAIDAS SET " + coluna + " = :VALOR WHERE SEQUENCIAL = :SEQUENCIAL";
        comando.ParamByName("VALOR").SetString(valor);
        comando.ParamByName("SEQUENCIAL").SetInteger(sequencial);
        comando.ExecSQL();
        // A SEQUENCIAL with no row updates 0 rows and fails here; the assertion leaves only this
        // helper, so the calling test runs on.
        ASSERT_EQ(comando.RowsAffected(), 1) << "coupon " << sequencial;
    }
}

void CupomFixture::AbrirCupom(int sequencial) {
    // An open connection is reused, so one test can open several coupons in turn.
    if (!dm->Conntessaline.Connected()) {
        ASSERT_TRUE(dm->ConectarBanco());
    }
    ASSERT_TRUE(ReabrirCupom(*dm, sequencial)) << "coupon " << sequencial;
}

std::string CupomFixture::ColunaDoCupom(int sequencial, const std::string& coluna) {
    return Coluna("SELECT " + coluna + " FROM NOTASENTRADASESAIDAS WHERE SEQUENCIAL = " + std::to_string(sequencial));
}

}  // namespace quiravel::test
