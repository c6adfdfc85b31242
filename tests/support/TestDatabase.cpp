/*
 * Finds the test server's settings, creates a uniquely named Firebird database there, fills it
 * from the store script and drops it again with its owner. FromEnvironment runs first, because the
 * file path and the connection parameters are both made from what it returns. The object keeps no
 * connection: creation, Execute and the final drop each use one of their own, set up by Configure
 * with the same parameters.
 */
#include "tests/support/TestDatabase.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "platform/database/DatabaseFile.h"
#include "platform/database/DatabaseScript.h"
#include "platform/database/EFDException.h"
#include "platform/database/TFDTransaction.h"

namespace quiravel::test {
namespace {

constexpr const char* kNotStarted = "Firebird test server not started: run scripts/start-firebird";

std::string SourceDir() {
    if (const char* dir = std::getenv("QUIRAVEL_SOURCE_DIR"); dir != nullptr && *dir != '\0') return dir;
    return QUIRAVEL_TEST_SOURCE_DIR;
}

std::map<std::string, std::string> ReadEnvFile(const std::filesystem::path& file) {
    std::map<std::string, std::string> values;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        const auto equals = line.find('=');
        // Only the first "=" splits, so "A=b=c" gives A the value "b=c". Nothing is trimmed or
        // unquoted: spaces and quotes stay in the value.
        if (equals == std::string::npos || line.rfind('#', 0) == 0) continue;
        values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return values;
}

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("Cannot read " + file.string());
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// The process id keeps test programs running at once apart, the counter keeps databases of one
// process apart, and the clock part tells the name from a file left by an earlier process with the
// same id.
std::string UniqueFileName() {
    static std::atomic<unsigned> counter{0};
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    return "test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
           std::to_string(now % 1000000007) + ".fdb";
}

}  // namespace

FirebirdTestServer FirebirdTestServer::FromEnvironment() {
    const char* names[] = {"QUIRAVEL_FB_HOST", "QUIRAVEL_FB_PORT", "QUIRAVEL_FB_USER", "QUIRAVEL_FB_PASSWORD",
                           "QUIRAVEL_FB_DATA_DIR"};
    std::map<std::string, std::string> values;
    bool fromEnvironment = true;
    for (const char* name : names) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0') {
            fromEnvironment = false;
            break;
        }
        values[name] = value;
    }
    // All or nothing: one unset or empty variable drops those already read, and the file's values
    // replace the whole map, so the two sources are never mixed.
    if (!fromEnvironment) {
        const std::filesystem::path file = std::filesystem::path(SourceDir()) / "run" / "firebird.env";
        if (!std::filesystem::exists(file)) throw std::runtime_error(kNotStarted);
        values = ReadEnvFile(file);
    }
    FirebirdTestServer server{values["QUIRAVEL_FB_HOST"], values["QUIRAVEL_FB_PORT"], values["QUIRAVEL_FB_USER"],
                              values["QUIRAVEL_FB_PASSWORD"], values["QUIRAVEL_FB_DATA_DIR"]};
    // A key missing from the file became an empty string above. Port and password may be empty
    // here; the other three may not.
    if (server.host.empty() || server.user.empty() || server.dataDir.empty()) throw std::runtime_error(kNotStarted);
    return server;
}

TestDatabase::TestDatabase(const std::string& extraScript)
    : server_(FirebirdTestServer::FromEnvironment()),
      path_((std::filesystem::path(server_.dataDir) / UniqueFileName()).string()) {
    zori::db::TFDConnection connection;
    Configure(connection);
    try {
        zori::db::CreateDatabase(connection, "ISO8859_1", /*forcedWrites=*/false);
    } catch (const zori::db::EFDException& error) {
        throw std::runtime_error(std::string(error.what()) + "\n" + kNotStarted);
    }
    try {
        zori::db::TFDTransaction transaction(connection, false);
        zori::db::ExecuteScript(connection, transaction,
                                ReadFile(std::filesystem::path(SourceDir()) / "tests" / "sql" / "store.sql"));
        if (!extraScript.empty()) zori::db::ExecuteScript(connection, transaction, extraScript);
    } catch (...) {
        // The destructor does not run when the constructor throws, so the new database is dropped
        // here. The inner catch keeps a failed drop from hiding the script's error, which is
        // rethrown. The transaction has already ended with its block.
        try {
            zori::db::DropDatabase(connection);
        } catch (...) {
        }
        throw;
    }
}

TestDatabase::~TestDatabase() {
    // An exception leaving a destructor would end the test program.
    try {
        zori::db::TFDConnection connection;
        Configure(connection);
        zori::db::DropDatabase(connection);
    } catch (...) {
        // A database left behind only costs disk space in the test server's folder.
    }
}

std::vector<std::string> TestDatabase::ConnectionParams() const {
    return {"DriverID=FB",
            "Pooled=false",
            "Database=" + path_,
            "User_Name=" + server_.user,
            "Password=" + server_.password,
            "Protocol=TCPIP",
            "Server=" + server_.host,
            "Port=" + server_.port,
            "SQLDialect=3",
            "CharacterSet=ISO8859_1",
            "ExtendedMetaData=False",
            "OpenMode=Open"};
}

void TestDatabase::Configure(zori::db::TFDConnection& connection) const { connection.Params = ConnectionParams(); }

void TestDatabase::Execute(const std::string& script) const {
    zori::db::TFDConnection connection;
    Configure(connection);
    connection.Open();
    zori::db::TFDTransaction transaction(connection, false);
    zori::db::ExecuteScript(connection, transaction, script);
}

// Each digit table has ten rows, as RDB$DATABASE holds a single row. Five of them cross joined
// give 10^5 rows, one per number: A=7, B=0, C=3, D=0, E=1 yields 7 + 300 + 10000 = 10307.
std::string TabelaDeNumeros() {
    std::string digitos = "(SELECT 0 AS N FROM RDB$DATABASE";
    for (int d = 1; d <= 9; ++d) digitos += " UNION ALL SELECT " + std::to_string(d) + " FROM RDB$DATABASE";
    digitos += ")";
    std::string tabela = "(SELECT A.N + 10 * B.N + 100 * C.N + 1000 * D.N + 10000 * E.N AS N FROM " + digitos + " A";
    for (const char* nome : {" B", " C", " D", " E"}) tabela += " CROSS JOIN " + digitos + nome;
    return tabela + ")";
}

}  // namespace quiravel::test
