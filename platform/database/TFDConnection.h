#pragma once
// TFDConnection: one attachment to a Firebird database, configured like the store's data
// module configures it: "Name=Value" lines in Params. The ones Firebird needs are used:
// Database, User_Name, Password, Server, Port, Protocol, SQLDialect and CharacterSet; the
// attachment goes to "Server/Port:Database". Text on the connection is converted to and
// from UTF-8 in the character set named by CharacterSet.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zori::db {

namespace detail {
struct TConnectionState;
}

class TFDConnection {
public:
    TFDConnection();
    TFDConnection(const TFDConnection&) = delete;
    TFDConnection& operator=(const TFDConnection&) = delete;
    // Closes; queries and transactions that outlive the connection are left unusable, not
    // dangling.
    ~TFDConnection();

    std::vector<std::string> Params;
    bool LoginPrompt = false;  // kept for the data module's settings; there is never a prompt

    // Attaches (nothing when already connected). Throws EFDException with Firebird's text
    // (missing file, wrong password, server not reachable); a failure leaves it closed.
    void Open();
    // Closes every open query and releases its statements, ends open transactions (a
    // read-only one is committed, any other rolled back) and detaches. Never throws.
    void Close() noexcept;
    bool Connected() const;

    // The value of the parameter `name` (case-insensitive), "" when absent.
    std::string ParamValue(std::string_view name) const;
    // "Server/Port:Database", or the bare Database for a local attachment.
    std::string ConnectionString() const;

    // For the database layer's own units.
    detail::TConnectionState& Internal() { return *state_; }

private:
    friend void CreateDatabase(TFDConnection& connection, std::string_view defaultCharacterSet, bool forcedWrites);

    // Attaches to the database, or creates it when `newDatabaseCharset` is given.
    void Attach(const std::string* newDatabaseCharset, bool forcedWrites = true);

    std::unique_ptr<detail::TConnectionState> state_;
};

}  // namespace zori::db
