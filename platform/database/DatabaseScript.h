#pragma once
// Running a SQL script (DDL and data) through the database layer: statements end with ";"
// at the end of a line, and lines that hold only a "--" comment are skipped. No "SET TERM":
// scripts that need PSQL bodies are out of scope.
#include <string>
#include <string_view>
#include <vector>

namespace zori::db {

class TFDConnection;
class TFDTransaction;

// The statements of a script, without their closing ";".
std::vector<std::string> SplitScript(std::string_view sqlText);

// Runs each statement in `transaction` in turn, each committed before the next (a table
// must exist before a statement uses it). Throws EFDException at the first failing
// statement, with that statement's text after Firebird's message.
void ExecuteScript(TFDConnection& connection, TFDTransaction& transaction, std::string_view sqlText);

}  // namespace zori::db
