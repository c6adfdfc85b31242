/*
 * Cuts a script into statements line by line, then runs them in order through one query object. A
 * failure stops the run, and the statements after it are not executed.
 */
#include "platform/database/DatabaseScript.h"

#include "platform/StrUtils.h"
#include "platform/database/EFDException.h"
#include "platform/database/TFDQuery.h"

namespace zori::db {

std::vector<std::string> SplitScript(std::string_view sqlText) {
    std::vector<std::string> statements;
    std::string current;
    auto flush = [&statements, &current]() {
        std::string statement = Trim(current);
        if (!statement.empty()) statements.push_back(std::move(statement));
        current.clear();
    };
    for (const std::string& rawLine : Split(sqlText, '\n')) {
        const std::string line = TrimRight(rawLine);
        // Skipped before the ';' test, so a comment line that ends in ';' does not close the
        // statement around it.
        if (TrimLeft(line).rfind("--", 0) == 0) continue;
        // Only the last character counts: "A; B;" on one line stays a single statement, "A; B".
        if (!line.empty() && line.back() == ';') {
            current += line.substr(0, line.size() - 1);
            flush();
        } else {
            current += line;
            current += '\n';
        }
    }
    // Keeps a last statement that has no closing ';'.
    flush();
    return statements;
}

void ExecuteScript(TFDConnection& connection, TFDTransaction& transaction, std::string_view sqlText) {
    TFDQuery query(connection, transaction, transaction);
    for (const std::string& statement : SplitScript(sqlText)) {
        query.SQL = statement;
        try {
            query.ExecSQL();
            query.Unprepare();
        } catch (const EFDException& error) {
            throw EFDException(std::string(error.what()) + "\n" + statement, error.gdscode(), error.sqlcode());
        }
    }
}

}  // namespace zori::db
