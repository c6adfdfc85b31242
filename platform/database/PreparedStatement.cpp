/*
 * Takes SQL from prepare to execution through the Firebird client library. PrepareStatement fills
 * the descriptors, the statement type and the handle; DescribeOutput then uses that type to decide
 * how result storage is set up, and Execute runs the handle with whatever inputs are bound by
 * then. RowsChanged asks the server about the execution that has just happened. Library calls
 * report through a status vector, which CheckStatus examines before their results are used.
 */
#include "platform/database/PreparedStatement.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "platform/database/EFDException.h"
#include "platform/database/FirebirdStatus.h"
#include "platform/database/FirebirdValues.h"
#include "platform/database/StatementEffects.h"

namespace zori::db::detail {
namespace {

long ReadInfoInteger(const char* data, short length) { return isc_vax_integer(data, length); }

// Asks the server one item about the statement; its answer fills Buffer. False when the answer
// is not about that item.
template <std::size_t N>
bool InfoDoComando(TStatementHandle& statement, char item, char (&buffer)[N]) {
    // The answer is laid out as one item byte, a two-byte length and then the value, which is why
    // callers read the length at offset 1 and the value at offset 3.
    const char items[] = {item};
    TStatusVector status;
    isc_dsql_sql_info(status.get(), statement.ptr(), sizeof items, items, N, buffer);
    CheckStatus(status);
    return buffer[0] == item;
}

int StatementType(TStatementHandle& statement) {
    char buffer[16] = {};
    // Type 0 stands for an unanswered question, and ReturnsRows treats it as a statement without
    // rows.
    if (!InfoDoComando(statement, isc_info_sql_stmt_type, buffer)) return 0;
    const auto length = static_cast<short>(ReadInfoInteger(buffer + 1, 2));
    return static_cast<int>(ReadInfoInteger(buffer + 3, length));
}

}  // namespace

// The answer nests one entry per kind of operation inside the outer item, each with its own item
// byte, two-byte length and count. An entry with a four-byte count takes 7 bytes, so after the
// first at offset 3 the next starts at 10. Counts of other kinds, such as rows selected, are
// stepped over.
int RowsChanged(TStatementHandle& statement) {
    char buffer[64] = {};
    if (!InfoDoComando(statement, isc_info_sql_records, buffer)) return 0;
    const auto total = static_cast<std::size_t>(ReadInfoInteger(buffer + 1, 2));
    long rows = 0;
    std::size_t pos = 3;
    const std::size_t end = std::min(sizeof buffer, 3 + total);
    while (pos + 3 <= end && buffer[pos] != isc_info_end) {
        const char item = buffer[pos];
        const auto length = static_cast<short>(ReadInfoInteger(buffer + pos + 1, 2));
        const long count = ReadInfoInteger(buffer + pos + 3, length);
        if (item == isc_info_req_insert_count || item == isc_info_req_update_count ||
            item == isc_info_req_delete_count) {
            rows += count;
        }
        pos += 3 + static_cast<std::size_t>(length);
    }
    return static_cast<int>(rows);
}

bool ReturnsRows(int statementType) {
    return statementType == isc_info_sql_stmt_select || statementType == isc_info_sql_stmt_select_for_upd;
}

// The lowest bit of sqltype only says whether the value may be null, so it is masked off before
// comparing.
bool IsBlob(const TDescribedInput& input) { return (input.sqltype & ~1) == SQL_BLOB; }

void PrepareStatement(TPreparedStatement& prepared, TConnectionState& connection, TTransactionState& transaction,
                      std::string_view sql, std::size_t expectedInputs) {
    TStatusVector status;
    // The handle stays local until everything has succeeded, so a throw leaves prepared.handle as
    // it was, although the descriptors may already have changed.
    TStatementHandle handle;
    isc_dsql_allocate_statement(status.get(), connection.Handle(), handle.out());
    CheckStatus(status);
    const std::string wire = connection.charset->ToWire(sql);
    prepared.output.Reserve(1);
    isc_dsql_prepare(status.get(), transaction.Handle(), handle.ptr(), 0, wire.c_str(), connection.dialect,
                     prepared.output.get());
    CheckStatus(status);
    // With 5 columns and room for 1, the library reports a count of 5 but cannot describe them
    // all. Reserve wipes the descriptor, so it must be described again.
    if (prepared.output.Count() > prepared.output.Capacity()) {
        prepared.output.Reserve(prepared.output.Count());
        isc_dsql_describe(status.get(), handle.ptr(), SQLDA_VERSION1, prepared.output.get());
        CheckStatus(status);
    }
    prepared.input.Reserve(static_cast<int>(expectedInputs));
    isc_dsql_describe_bind(status.get(), handle.ptr(), SQLDA_VERSION1, prepared.input.get());
    CheckStatus(status);
    if (prepared.input.Count() > prepared.input.Capacity()) {
        prepared.input.Reserve(prepared.input.Count());
        isc_dsql_describe_bind(status.get(), handle.ptr(), SQLDA_VERSION1, prepared.input.get());
        CheckStatus(status);
    }
    if (static_cast<std::size_t>(prepared.input.Count()) != expectedInputs) {
        throw EFDException("O comando espera " + std::to_string(prepared.input.Count()) +
                           " parâmetros, mas o texto nomeia " + std::to_string(expectedInputs));
    }
    // Binding overwrites the type, scale and length in the input descriptor, so the server's own
    // description is copied out first.
    prepared.described.clear();
    for (int i = 0; i < prepared.input.Count(); ++i) {
        const XSQLVAR& var = prepared.input[i];
        prepared.described.push_back({var.sqltype, var.sqlsubtype, var.sqlscale, var.sqllen});
    }
    prepared.type = StatementType(handle);
    prepared.handle = std::move(handle);
}

void DescribeOutput(TPreparedStatement& prepared, const TConnectionCharset& charset, std::string_view sql) {
    // Columns are read before the buffers are set up, because AllocateOutputBuffers alters
    // sqltype.
    prepared.columns.clear();
    for (int i = 0; i < prepared.output.Count(); ++i)
        prepared.columns.push_back(DescribeColumn(prepared.output[i], charset));
    if (ReturnsRows(prepared.type)) {
        prepared.blobs.Describe(prepared.output, charset, RunsWithoutEffects(sql));
    } else {
        prepared.output.AllocateOutputBuffers();
    }
}

void Execute(TPreparedStatement& prepared, TTransactionState& transaction, bool withOutput) {
    TStatusVector status;
    // The descriptor has room for at least one variable even when the statement takes none, so the
    // count decides whether it is passed.
    XSQLDA* input = prepared.input.Count() > 0 ? prepared.input.get() : nullptr;
    if (withOutput) {
        isc_dsql_execute2(status.get(), transaction.Handle(), prepared.handle.ptr(), SQLDA_VERSION1, input,
                          prepared.output.get());
    } else {
        isc_dsql_execute(status.get(), transaction.Handle(), prepared.handle.ptr(), SQLDA_VERSION1, input);
    }
    CheckStatus(status);
}
}  // namespace zori::db::detail
