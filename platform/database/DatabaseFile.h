#pragma once
// Creating and dropping a database file, for tests and for setting up a demonstration
// store. Both use the connection's Params (Database, Server, Port, User_Name, Password,
// CharacterSet, SQLDialect) and throw EFDException with Firebird's text.
#include <string_view>

namespace zori::db {

class TFDConnection;

// Creates the database named by the connection with `defaultCharacterSet` as its default
// character set and leaves the connection open on it. Without forced writes the server
// does not wait for the disk at each commit: for throw-away databases only.
void CreateDatabase(TFDConnection& connection, std::string_view defaultCharacterSet, bool forcedWrites = true);
// Drops the database named by the connection (connecting first when needed); the
// connection ends closed.
void DropDatabase(TFDConnection& connection);

}  // namespace zori::db
