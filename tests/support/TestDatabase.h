#pragma once
// A fresh store database on the local Firebird test server (scripts/start-firebird), with
// every table of tests/sql/store.sql, dropped when the owner goes out of scope. The server
// settings come from the QUIRAVEL_FB_* variables, or else from <source>/run/firebird.env;
// without either the constructor throws "Firebird test server not started: run
// scripts/start-firebird", which fails the test (it is never skipped silently).
#include <string>
#include <utility>
#include <vector>

#include "platform/database/TFDConnection.h"
#include "platform/database/TFDTransaction.h"

namespace quiravel::test {

struct FirebirdTestServer {
    std::string host;
    std::string port;
    std::string user;
    std::string password;
    std::string dataDir;

    // Throws std::runtime_error with the message above when the settings are missing.
    static FirebirdTestServer FromEnvironment();
};

class TestDatabase {
public:
    // Creates the database and runs the store script in it; `extraScript` (same format)
    // runs after it, for a fixture's own rows.
    explicit TestDatabase(const std::string& extraScript = {});
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    const FirebirdTestServer& Server() const { return server_; }
    // The database file as the server sees it.
    const std::string& Path() const { return path_; }
    // The parameters the data module gives its connection, pointing at this database.
    std::vector<std::string> ConnectionParams() const;
    // Sets a connection's Params to ConnectionParams().
    void Configure(zori::db::TFDConnection& connection) const;
    // Runs statements (";" at line end) in their own connection, committed.
    void Execute(const std::string& script) const;

private:
    FirebirdTestServer server_;
    std::string path_;
};

// A derived table of the numbers 0 to 99,999 in its column N, to fill a table with one
// statement: "INSERT INTO T (A) SELECT N FROM " + TabelaDeNumeros() + " WHERE N < 5000".
std::string TabelaDeNumeros();

// A connection of its own to a test database, open, with a read-only transaction for reads
// and a read-write one for writes, as another program on the store holds one:
//     TestConnection outra(db);
//     zori::db::TFDQuery consulta(outra.connection, outra.read, outra.write);
struct TestConnection {
    explicit TestConnection(const TestDatabase& database) : TestConnection(database.ConnectionParams()) {}
    // To another database of the test server, by its connection parameters.
    explicit TestConnection(std::vector<std::string> params) {
        connection.Params = std::move(params);
        connection.Open();
    }

    zori::db::TFDConnection connection;
    zori::db::TFDTransaction read{connection, true};
    zori::db::TFDTransaction write{connection, false};
};

}  // namespace quiravel::test
