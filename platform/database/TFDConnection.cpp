/*
 * Attaches to, creates, drops and leaves a Firebird database through the client library's C
 * interface. The text lines in Params are read when attaching and become a target string and a
 * parameter buffer; the resulting handle, character set and dialect go into the shared
 * TConnectionState. That state also lists the queries and transactions using the connection, so
 * that they can be wound down first: statements are released, then transactions ended, and the
 * attachment goes last.
 */
#include "platform/database/TFDConnection.h"

#include <algorithm>
#include <cstdint>

#include "platform/StrUtils.h"
#include "platform/database/DatabaseFile.h"
#include "platform/database/DatabaseInternals.h"
#include "platform/database/EFDException.h"
#include "platform/database/FirebirdStatus.h"

namespace zori::db {
namespace {

// A server that does not answer makes Open fail after this long, not after the client
// library's three minutes.
constexpr std::int32_t kConnectTimeoutSeconds = 15;

// Builds the parameter buffer for attaching: a version byte, then for each entry a tag, a length
// byte and the value.
class TDpbWriter {
public:
    TDpbWriter() { bytes_.push_back(isc_dpb_version1); }
    void AddText(char tag, std::string_view value) {
        // The length has a single byte, so a longer value could not be described.
        if (value.size() > 255) throw EFDException("Parâmetro de conexão longo demais");
        bytes_.push_back(tag);
        bytes_.push_back(static_cast<char>(value.size()));
        bytes_.append(value);
    }
    void AddInteger(char tag, std::int32_t value) {
        bytes_.push_back(tag);
        bytes_.push_back(4);
        // Low byte first, whatever the machine's own order: 15 is written as 15, 0, 0, 0.
        for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
};

}  // namespace

namespace detail {

void TConnectionState::RequireConnected() const {
    if (!Connected()) throw EFDException("A conexão com o banco de dados não está aberta");
}

}  // namespace detail

TFDConnection::TFDConnection() : state_(std::make_unique<detail::TConnectionState>()) {}

TFDConnection::~TFDConnection() {
    Close();
    // Close leaves both lists filled and returns early when nothing is attached, so the objects
    // still pointing here are cut loose separately. A query's destructor would otherwise reach
    // into the freed list.
    for (auto* query : state_->queries) query->ForgetConnection();
    for (auto* transaction : state_->transactions) transaction->connection = nullptr;
}

// The first matching line wins, and lines without "=" are skipped. Only the name is trimmed; the
// value is everything after the first "=", so "Password=a=b" gives "a=b".
std::string TFDConnection::ParamValue(std::string_view name) const {
    for (const auto& line : Params) {
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        if (SameText(Trim(std::string_view(line).substr(0, equals)), name)) return line.substr(equals + 1);
    }
    return {};
}

std::string TFDConnection::ConnectionString() const {
    const std::string database = ParamValue("Database");
    std::string server = Trim(ParamValue("Server"));
    const std::string protocol = Trim(ParamValue("Protocol"));
    // Local overrides a given server, while TCPIP without one falls back to localhost. Server
    // "srv", port "3051" and database "/data/x.fdb" give "srv/3051:/data/x.fdb".
    if (SameText(protocol, "Local") || (server.empty() && !SameText(protocol, "TCPIP"))) return database;
    if (server.empty()) server = "localhost";
    const std::string port = Trim(ParamValue("Port"));
    return port.empty() ? server + ":" + database : server + "/" + port + ":" + database;
}

void TFDConnection::Open() {
    if (Connected()) return;
    Attach(nullptr);
}

void TFDConnection::Attach(const std::string* newDatabaseCharset, bool forcedWrites) {
    if (Trim(ParamValue("Database")).empty()) {
        throw EFDException("O banco de dados a conectar não foi informado (Database)");
    }
    auto charset = TConnectionCharset::ByName(ParamValue("CharacterSet"));
    const std::string dialectText = Trim(ParamValue("SQLDialect"));
    // Text that is no number becomes -1 and is refused below, instead of passing as the default 3.
    const int dialect = dialectText.empty() ? 3 : StrToIntDef(dialectText, -1);
    if (dialect != 1 && dialect != 3) throw EFDException("Dialeto SQL inválido: " + dialectText);

    TDpbWriter dpb;
    dpb.AddText(isc_dpb_user_name, ParamValue("User_Name"));
    dpb.AddText(isc_dpb_password, ParamValue("Password"));
    dpb.AddText(isc_dpb_lc_ctype, charset.Name());
    dpb.AddInteger(isc_dpb_sql_dialect, dialect);
    dpb.AddInteger(isc_dpb_connect_timeout, kConnectTimeoutSeconds);
    if (newDatabaseCharset != nullptr) {
        dpb.AddText(isc_dpb_set_db_charset, *newDatabaseCharset);
        dpb.AddInteger(isc_dpb_set_db_sql_dialect, dialect);
        dpb.AddInteger(isc_dpb_force_write, forcedWrites ? 1 : 0);
    }

    const std::string target = ConnectionString();
    TStatusVector status;
    TAttachmentHandle attachment;
    if (newDatabaseCharset != nullptr) {
        isc_create_database(status.get(), 0, target.c_str(), attachment.out(), static_cast<short>(dpb.Bytes().size()),
                            dpb.Bytes().data(), 0);
    } else {
        isc_attach_database(status.get(), 0, target.c_str(), attachment.out(), static_cast<short>(dpb.Bytes().size()),
                            dpb.Bytes().data());
    }
    if (status.Failed()) {
        attachment.forget();  // the library gives no handle for a failed attachment
        CheckStatus(status);
    }
    // State is stored only after success, so a throw above leaves the connection closed.
    state_->attachment = std::move(attachment);
    state_->charset = std::move(charset);
    state_->dialect = static_cast<unsigned short>(dialect);
}

void TFDConnection::Close() noexcept {
    if (!state_->Connected()) return;
    // Releasing statements may still close a cursor and ask for a row count, which needs a live
    // attachment.
    for (auto* query : state_->queries) query->ReleaseStatements();
    for (auto* transaction : state_->transactions) transaction->EndForDisconnect();
    state_->attachment.reset();
}

bool TFDConnection::Connected() const { return state_->Connected(); }

void CreateDatabase(TFDConnection& connection, std::string_view defaultCharacterSet, bool forcedWrites) {
    if (connection.Connected()) throw EFDException("Feche a conexão antes de criar o banco de dados");
    const std::string charset = UpperCase(Trim(defaultCharacterSet));
    connection.Attach(&charset, forcedWrites);
}

void DropDatabase(TFDConnection& connection) {
    connection.Open();
    detail::TConnectionState& state = connection.Internal();
    for (auto* query : state.queries) query->ReleaseStatements();
    for (auto* transaction : state.transactions) transaction->EndForDisconnect();
    TStatusVector status;
    isc_drop_database(status.get(), state.Handle());
    CheckStatus(status);
    // The drop has already ended the attachment, so its handle is forgotten, not detached again. A
    // failed drop throws before this and keeps the handle.
    state.attachment.forget();
}

}  // namespace zori::db
